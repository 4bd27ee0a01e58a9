import type { ReactNode } from 'react';

export function PanelFrame({ title, wide, footer, children }: { title: string; wide?: boolean; footer?: ReactNode; children: ReactNode }) {
  return (
    <aside className={`flex h-full shrink-0 flex-col border-r bg-background ${wide ? 'w-72' : 'w-64'}`} aria-label={title}>
      <h2 className="border-b px-4 py-3 text-sm font-semibold">{title}</h2>
      <div className="min-h-0 flex-1 overflow-y-auto p-4">{children}</div>
      {footer && <div className="border-t p-3">{footer}</div>}
    </aside>
  );
}
