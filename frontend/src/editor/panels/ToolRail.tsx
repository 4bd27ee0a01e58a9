import { FolderOpen, Image as ImageIcon, Layers, Shapes, Smile, Type, Upload, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { BOTTOM_TOOLS, TOOLS, type Tool } from './catalogs';

const ICONS: Record<Tool, LucideIcon> = {
  project: FolderOpen,
  upload: Upload,
  text: Type,
  shapes: Shapes,
  stickers: Smile,
  original: ImageIcon,
  layers: Layers,
};

export function ToolRail({ active, onChange }: { active: Tool | null; onChange(tool: Tool | null): void }) {
  const { t } = useTranslation();
  const button = (tool: Tool) => {
    const Icon = ICONS[tool];
    const label = t(`tools.${tool}`);
    return (
      <button
        key={tool}
        type="button"
        aria-label={label}
        aria-pressed={active === tool}
        onClick={() => onChange(active === tool ? null : tool)}
        className={`group relative flex size-10 items-center justify-center rounded-md transition-colors hover:bg-accent ${active === tool ? 'bg-accent text-primary' : 'text-muted-foreground'}`}
      >
        <Icon className="size-5" />
        <span className="pointer-events-none absolute left-full z-20 ml-2 hidden whitespace-nowrap rounded bg-foreground px-2 py-1 text-xs text-background group-hover:block">
          {label}
        </span>
      </button>
    );
  };
  return (
    <nav className="flex w-14 shrink-0 flex-col items-center justify-between border-r bg-background py-2">
      <div className="flex flex-col items-center gap-1">{TOOLS.filter((tool) => !BOTTOM_TOOLS.includes(tool)).map(button)}</div>
      <div className="flex flex-col items-center gap-1">{BOTTOM_TOOLS.map(button)}</div>
    </nav>
  );
}
