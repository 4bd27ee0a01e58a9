import { afterEach, describe, expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { earlyGateAnswer, startRuntimeGateCheck, useRuntimeGate } from './useRuntimeGate';

const INSTALLED = { needsPrompt: false, skipped: false, installed: true, bundledInstall: false, downloadUrl: null, platform: 'linux-x86_64', downloadInProgress: false, unavailableReason: null };
const MISSING = { ...INSTALLED, needsPrompt: true, installed: false };

// Every state the gate rendered, in order.
let rendered: string[] = [];

function Gate() {
  const gate = useRuntimeGate();
  const shown = gate.checking ? 'checking' : gate.needsSetup ? 'setup' : 'views';
  rendered.push(shown);
  return <p data-testid="gate">{shown}</p>;
}

let shell: FakeShell;
afterEach(() => {
  shell.remove();
  rendered = [];
});

describe('the start-up gate asked as the page starts', () => {
  it.each([
    ['installed', (held: { answer(value: unknown): void }) => held.answer(INSTALLED), 'views'],
    ['missing', (held: { answer(value: unknown): void }) => held.answer(MISSING), 'setup'],
    ['failing', (held: { fail(reason: unknown): void }) => held.fail('no answer'), 'views'],
  ])('asks once before the first render; an answer already in decides the first render, as before (%s)', async (_case, reply, shown) => {
    shell = installFakeShell();
    const held = shell.hold('get_runtime_setup_state');
    startRuntimeGateCheck();
    expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
    // A failure before any gate mounts is held for it, not thrown.
    reply(held[0]);
    await earlyGateAnswer();

    const screen = render(<Gate />);
    await expect.element(screen.getByTestId('gate')).toHaveTextContent(shown);
    expect(rendered).not.toContain('checking');
    expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
  });

  it('shows the check while the early answer is still out, then the answer once', async () => {
    shell = installFakeShell();
    const held = shell.hold('get_runtime_setup_state');
    startRuntimeGateCheck();
    const screen = render(<Gate />);
    await expect.element(screen.getByTestId('gate')).toHaveTextContent('checking');
    held[0].answer(INSTALLED);
    await expect.element(screen.getByTestId('gate')).toHaveTextContent('views');
    expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
    expect(rendered.filter((shown) => shown === 'views')).toHaveLength(1);
  });

  it('leaves a gate mounted later to ask for itself: the early answer is used once', async () => {
    let status = MISSING;
    shell = installFakeShell({ get_runtime_setup_state: () => status });
    startRuntimeGateCheck();
    const first = render(<Gate />);
    await expect.element(first.getByTestId('gate')).toHaveTextContent('setup');
    first.unmount();
    status = INSTALLED;
    const second = render(<Gate />);
    await expect.element(second.getByTestId('gate')).toHaveTextContent('views');
    expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(2);
  });

  it('asks on mount when nothing was started', async () => {
    shell = installFakeShell({ get_runtime_setup_state: () => MISSING });
    const screen = render(<Gate />);
    await expect.element(screen.getByTestId('gate')).toHaveTextContent('setup');
    expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
  });
});
