import { describe, expect, it } from 'vitest';

import { isAllowedHost } from './outsideServices';
import {
  attachments,
  emojiRuns,
  isOnlyEmoji,
  linksIn,
  pieces,
  safePicture,
  withoutDirectionControls,
} from './richText';

const rules = { pictureHosts: ['media.giphy.com'], videoHost: 'www.youtube-nocookie.com' };

describe('pieces', () => {
  it('cuts tokens and links, leaving everything else as text', () => {
    expect(
      pieces('Bravo @Léa_Dubois et @service_Ventes_France #game_ab12_Blind_Test_80s go'),
    ).toEqual([
      { kind: 'text', text: 'Bravo ' },
      { kind: 'person', name: 'Léa Dubois' },
      { kind: 'text', text: ' et ' },
      { kind: 'service', name: 'Ventes France' },
      { kind: 'text', text: ' ' },
      { kind: 'game', id: 'ab12', label: 'Blind Test 80s' },
      { kind: 'text', text: ' go' },
    ]);
  });

  it.each([
    ['<script>alert(1)</script>', [{ kind: 'text', text: '<script>alert(1)</script>' }]],
    ['javascript:alert(1)', [{ kind: 'text', text: 'javascript:alert(1)' }]],
    ['data:text/html,<b>x</b>', [{ kind: 'text', text: 'data:text/html,<b>x</b>' }]],
    ['écrire à lea@exemple.fr', [{ kind: 'text', text: 'écrire à lea@exemple.fr' }]],
    [
      'voir https://exemple.fr/a<img src=x>',
      [
        { kind: 'text', text: 'voir ' },
        { kind: 'link', url: 'https://exemple.fr/a' },
        { kind: 'text', text: '<img src=x>' },
      ],
    ],
  ])('keeps %s inert', (text, expected) => {
    expect(pieces(text)).toEqual(expected);
  });
});

describe('direction controls', () => {
  it('drops overrides and isolates, keeps right-to-left letters', () => {
    expect(withoutDirectionControls('\u202Egnp.exe\u202C \u2067שלום\u2069')).toBe('gnp.exe שלום');
  });
});

describe('attachments', () => {
  it('shows a picture from an allowed host, with the link card of the same address', () => {
    const links = linksIn('https://media.giphy.com/media/x/giphy.gif');
    expect(attachments(links, rules)).toEqual({
      attachment: { kind: 'picture', url: 'https://media.giphy.com/media/x/giphy.gif' },
      card: 'https://media.giphy.com/media/x/giphy.gif',
    });
  });

  it('never loads a picture from any other host', () => {
    const links = linksIn('https://tracker.example/pixel.png?u=1');
    expect(attachments(links, rules)).toEqual({
      attachment: null,
      card: 'https://tracker.example/pixel.png?u=1',
    });
  });

  it.each([
    'https://www.youtube.com/watch?v=dQw4w9WgXcQ',
    'https://youtu.be/dQw4w9WgXcQ',
    'https://youtube.com/shorts/dQw4w9WgXcQ',
    'https://www.youtube.com/embed/dQw4w9WgXcQ',
  ])('embeds %s through the player host only, without a card', (url) => {
    expect(attachments([url], rules)).toEqual({
      attachment: {
        kind: 'video',
        id: 'dQw4w9WgXcQ',
        embedUrl: 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ',
      },
      card: null,
    });
    expect(attachments([url], { ...rules, videoHost: '' }).attachment).toBeNull();
  });
});

describe('pictures of stored fields', () => {
  it.each([
    ['/demo/avatars/a.svg', '/demo/avatars/a.svg'],
    ['//evil.example/x.gif', null],
    ['javascript:alert(1)', null],
    ['data:image/svg+xml,<svg onload=alert(1)>', null],
    ['http://media.giphy.com/media/x/giphy.gif', null],
    ['https://media2.giphy.com/media/x/giphy.gif', 'https://media2.giphy.com/media/x/giphy.gif'],
    ['https://media.giphy.com.evil.example/x.gif', null],
  ])('%s → %s', (url, expected) => {
    expect(safePicture(url, ['media.giphy.com'])).toBe(expected);
  });

  it('matches numbered mirrors only', () => {
    expect(isAllowedHost('media3.giphy.com', ['media.giphy.com'])).toBe(true);
    expect(isAllowedHost('mediax.giphy.com', ['media.giphy.com'])).toBe(false);
  });
});

describe('emoji', () => {
  it('keeps joined sequences whole and digits out', () => {
    expect(emojiRuns('👨‍👩‍👧 2024🎉2025')).toEqual([
      { text: '👨‍👩‍👧', emoji: true },
      { text: ' 2024', emoji: false },
      { text: '🎉', emoji: true },
      { text: '2025', emoji: false },
    ]);
  });

  it.each([
    ['🎉🎉🎉', true],
    [' 👍🏽 ❤️ ', true],
    ['🇫🇷', true],
    ['🎉 ok', false],
    ['123', false],
    ['', false],
  ])('%s only emoji: %s', (text, expected) => {
    expect(isOnlyEmoji(text)).toBe(expected);
  });
});
