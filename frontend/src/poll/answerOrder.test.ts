import { describe, expect, it } from 'vitest';
import { AnswerOrder } from './answerOrder';

describe('overlapping queries', () => {
  it('drops an answer that arrives after a newer one was shown', () => {
    const order = new AnswerOrder();
    const slow = order.send();
    const fast = order.send();
    expect(order.claim(fast)).toBe(true);
    expect(order.claim(slow)).toBe(false);
  });

  it('shows answers that arrive in order', () => {
    const order = new AnswerOrder();
    const first = order.send();
    expect(order.claim(first)).toBe(true);
    const second = order.send();
    expect(order.claim(second)).toBe(true);
  });

  it('a failure of a newer query keeps an older success from being shown', () => {
    const order = new AnswerOrder();
    const older = order.send();
    const newer = order.send();
    expect(order.claim(newer)).toBe(true); // the failure is shown
    expect(order.claim(older)).toBe(false);
  });

  it('a change made on the page outranks answers still on their way, not later ones', () => {
    const order = new AnswerOrder();
    const before = order.send();
    order.supersede();
    const after = order.send();
    expect(order.claim(before)).toBe(false);
    expect(order.claim(after)).toBe(true);
  });
});
