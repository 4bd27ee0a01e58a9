// Where a text box's lines break, by the rules the export script and the cover renderer follow
// (python/pipeline/text_layout.py), so that the editor shows a page broken as it is exported.

// No line may begin with these (closing punctuation and its vertical forms, small kana, prolonged sound
// mark)...
const NO_LINE_START = new Set(
  '、。，．！？）」』】〉》〕］｝〙〗”’ー…‥・：；ゝゞぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々'
  + '︐︑︒︓︔︕︖︘︙︰︶︸︺︼︾﹀﹂﹄﹈'
  + ',.!?:;)]}%»›',
);
// ...and none may end with these (opening punctuation).
const NO_LINE_END = new Set('（「『【〈《〔［｛〘〖“‘︗︵︷︹︻︽︿﹁﹃﹇([{«‹');

// The ideographic space fills a character's place: it is never dropped at a line's start or end.
const isSpace = (char: string) => char !== '\u3000' && /\s/.test(char);

function isWide(code: number): boolean {
  return (0x1100 <= code && code <= 0x11ff) || (0x2e80 <= code && code <= 0x9fff) || (0xac00 <= code && code <= 0xd7af)
    || (0xf900 <= code && code <= 0xfaff) || (0xfe30 <= code && code <= 0xfe4f) || (0xff00 <= code && code <= 0xffef)
    || (0x20000 <= code && code <= 0x2ffff);
}

// Scripts whose lines may break between any two characters (Hangul breaks at spaces).
function breakableEverywhere(char: string): boolean {
  const code = char.codePointAt(0) ?? 0;
  return isWide(code) && !((0xac00 <= code && code <= 0xd7af) || (0x1100 <= code && code <= 0x11ff));
}

export type TextWrap = 'normal' | 'break';

// The pieces a line may break between, with the no-start / no-end rules applied.
function units(paragraph: string, wrap: TextWrap): string[] {
  const chars = [...paragraph];
  if (wrap === 'break') return keepTogether(chars);
  const pieces: string[] = [];
  let word = '';
  for (const char of chars) {
    if (isSpace(char) || breakableEverywhere(char)) {
      if (word) pieces.push(word);
      word = '';
      pieces.push(char);
    } else {
      word += char;
    }
  }
  if (word) pieces.push(word);
  return keepTogether(pieces);
}

function keepTogether(pieces: string[]): string[] {
  const joined: string[] = [];
  for (const piece of pieces) {
    const last = joined[joined.length - 1];
    const lastChar = last === undefined ? '' : [...last].pop() ?? '';
    if (last !== undefined && NO_LINE_START.has([...piece][0]) && !isSpace(lastChar)) joined[joined.length - 1] += piece;
    else if (last !== undefined && NO_LINE_END.has(lastChar) && !isSpace([...piece][0])) joined[joined.length - 1] += piece;
    else joined.push(piece);
  }
  return joined;
}

const trimEnd = (text: string) => {
  const chars = [...text];
  while (chars.length && isSpace(chars[chars.length - 1])) chars.pop();
  return chars.join('');
};

// The lines of a text in a box `maxWidth` wide; `measure` gives a piece's advance.
export function breakLines(text: string, measure: (piece: string) => number, maxWidth: number, wrap: TextWrap = 'normal'): string[] {
  const lines: string[] = [];
  for (const paragraph of text.replace(/\r\n/g, '\n').split('\n')) {
    let current = '';
    let width = 0;
    for (const unit of units(paragraph, wrap)) {
      const unitWidth = measure(unit);
      const space = isSpace([...unit][0]);
      if (current && !space && width + unitWidth > maxWidth) {
        lines.push(trimEnd(current));
        current = '';
        width = 0;
      }
      if (!current && space) continue;
      current += unit;
      width += unitWidth;
      if (width > maxWidth && measure(trimEnd(current)) > maxWidth) {
        // One word wider than the box: it is cut where it must be.
        const pieces = splitLong(current, measure, maxWidth);
        lines.push(...pieces.slice(0, -1));
        current = pieces[pieces.length - 1];
        width = measure(current);
      }
    }
    lines.push(trimEnd(current));
  }
  return lines;
}

function splitLong(text: string, measure: (piece: string) => number, maxWidth: number): string[] {
  const pieces: string[] = [];
  let current = '';
  for (const char of text) {
    if (current && measure(current + char) > maxWidth) {
      pieces.push(current);
      current = isSpace(char) ? '' : char;
    } else {
      current += char;
    }
  }
  pieces.push(current);
  return pieces;
}
