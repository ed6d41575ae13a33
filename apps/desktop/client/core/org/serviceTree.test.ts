import { describe, expect, it } from 'vitest';

import {
  activeServices,
  buildServiceTree,
  descendantIds,
  type Service,
  type ServiceNode,
} from './serviceTree';

const service = (
  id: string,
  name: string,
  parentId: string | null = null,
  isActive?: boolean,
): Service => ({
  id,
  name,
  parentId,
  ...(isActive === undefined ? {} : { isActive }),
});

/** The tree as nested [name, children] pairs, easy to compare. */
const shape = (nodes: ServiceNode[]): unknown[] =>
  nodes.map((n) => (n.children.length ? [n.name, shape(n.children)] : n.name));

describe('activeServices', () => {
  it('keeps services whose isActive is not false', () => {
    const list = [service('a', 'A'), service('b', 'B', null, true), service('c', 'C', null, false)];
    expect(activeServices(list).map((s) => s.id)).toEqual(['a', 'b']);
  });
});

describe('buildServiceTree', () => {
  it.each<[string, Service[], unknown[]]>([
    ['empty list', [], []],
    [
      'roots and children sorted by name in French order',
      [
        service('t', 'Technique'),
        service('c', 'Commercial'),
        service('e', 'Équipe Web', 't'),
        service('d', 'Data', 't'),
        service('ex', 'Export', 'c'),
      ],
      [
        ['Commercial', ['Export']],
        ['Technique', ['Data', 'Équipe Web']],
      ],
    ],
    [
      'a service whose parent is not in the list becomes a root',
      [service('x', 'Orpheline', 'gone'), service('a', 'Achats')],
      ['Achats', 'Orpheline'],
    ],
    [
      'three levels',
      [service('r', 'R'), service('m', 'M', 'r'), service('l', 'L', 'm')],
      [['R', [['M', ['L']]]]],
    ],
  ])('%s', (_name, services, expected) => {
    expect(shape(buildServiceTree(services))).toEqual(expected);
  });
});

describe('descendantIds', () => {
  const services = [
    service('root', 'Root'),
    service('a', 'A', 'root'),
    service('b', 'B', 'root'),
    service('a1', 'A1', 'a'),
    service('b1', 'B1', 'b'),
    service('a1x', 'A1x', 'a1'),
    service('other', 'Other'),
  ];

  it.each([
    ['root', ['a', 'b', 'a1', 'a1x', 'b1']],
    ['a', ['a1', 'a1x']],
    ['b1', []],
    ['unknown', []],
  ])('%s → %j', (id, expected) => {
    expect(descendantIds(id, services)).toEqual(expected);
  });

  it('stops on a cycle', () => {
    const cyclic = [service('p', 'P', 'q'), service('q', 'Q', 'p')];
    expect(descendantIds('p', cyclic)).toEqual(['q']);
  });
});
