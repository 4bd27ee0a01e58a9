import { describe, expect, it } from 'vitest';
import { breakLines } from './lineBreaks';

// Wide characters 10 px, the rest 5 px.
const measure = (piece: string) => [...piece].reduce((sum, char) => sum + ((char.codePointAt(0) ?? 0) >= 0x2e80 ? 10 : 5), 0);

describe('breakLines', () => {
  it.each([
    // Closing punctuation, an ellipsis and small kana stay with the character before them.
    ['你把地图放好……再走', 50, ['你把地图放', '好……再走']],
    ['我们走吧。好的！', 40, ['我们走', '吧。好', '的！']],
    ['ちょっと待って', 30, ['ちょっ', 'と待っ', 'て']],
    // An opening bracket goes on with what follows it.
    ['他说「走吧」', 30, ['他说', '「走', '吧」']],
    // Latin breaks between words; a word wider than the box is cut; spaces at a break vanish.
    ['go on now', 25, ['go on', 'now']],
    ['abcdefgh ij', 20, ['abcd', 'efgh', 'ij']],
    ['  lead and  trail  ', 100, ['lead and  trail']],
    // The ideographic space keeps its place at a line's start and end; Hangul breaks at spaces.
    ['\u3000好\u3000', 100, ['\u3000好\u3000']],
    ['안녕하세요 친구', 60, ['안녕하세요', '친구']],
    // Given line breaks stay.
    ['上\n下', 100, ['上', '下']],
  ])('%s in %i px', (text, width, lines) => {
    expect(breakLines(text, measure, width)).toEqual(lines);
  });

  it('breaks anywhere in break mode, still never before closing punctuation', () => {
    expect(breakLines('abcdef.', measure, 15, 'break')).toEqual(['abc', 'de', 'f.']);
  });
});
