import { describe, expect, it } from 'vitest';

import type { PageRoute } from '../client/core';
import { MANAGER_ROOT, PAGE_ADDRESSES, PAGES, pageProblems } from './pageTable';

const page = (address: string, layout: PageRoute['layout'] = 'member'): PageRoute => ({
  address,
  title: address,
  layout,
});

describe('page table', () => {
  it('has no problem, and the export writes every page and the manager root once', () => {
    expect(pageProblems(PAGES)).toEqual([]);
    expect(new Set(PAGE_ADDRESSES).size).toBe(PAGE_ADDRESSES.length);
    expect(PAGE_ADDRESSES).toContain(MANAGER_ROOT);
    expect(PAGE_ADDRESSES).toEqual(expect.arrayContaining(PAGES.map((p) => p.address)));
  });

  it.each<[string, PageRoute[], string[]]>([
    ['a page and a nested page', [page('/game'), page('/game/play')], []],
    ['the same address twice', [page('/wallet'), page('/wallet')], ['/wallet: given twice']],
    [
      'the manager root',
      [page('/manager', 'manager')],
      ["/manager: the manager area's own address"],
    ],
    [
      'a manager page outside /manager/',
      [page('/report', 'manager')],
      ['/report: only manager pages live under /manager/'],
    ],
    [
      'a member page under /manager/',
      [page('/manager/live')],
      ['/manager/live: only manager pages live under /manager/'],
    ],
    ['an address with a query', [page('/dashboard?tab=x')], ['/dashboard?tab=x: not an address']],
    ['an address ending in /', [page('/wallet/')], ['/wallet/: not an address']],
  ])('%s', (_name, pages, problems) => {
    expect(pageProblems(pages)).toEqual(problems);
  });
});
