import { Trash2 } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

export interface MenuPlace {
  workId: string;
  x: number;
  y: number;
}

// Cards carry this attribute so a right click on another card moves the menu instead of closing it.
export const WORK_CARD_ATTRIBUTE = 'data-work-card';

const MENU_WIDTH = 176;
const MENU_HEIGHT = 48;

// The one-entry menu of a work, at the pointer. Any click, right click or scroll elsewhere, or
// Escape, closes it; clicks inside it leave it open.
export function WorkContextMenu({ place, onClose, onDelete }: { place: MenuPlace; onClose: () => void; onDelete: () => void }) {
  const { t } = useTranslation();
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const inside = (event: Event) => event.target instanceof Node && menu.current?.contains(event.target) === true;
    const onCard = (event: Event) => event.target instanceof Element && event.target.closest(`[${WORK_CARD_ATTRIBUTE}]`) !== null;
    const click = (event: MouseEvent) => {
      if (!inside(event)) onClose();
    };
    const rightClick = (event: MouseEvent) => {
      if (inside(event)) event.preventDefault();
      else if (!onCard(event)) onClose();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('click', click);
    window.addEventListener('contextmenu', rightClick);
    window.addEventListener('scroll', onClose, true);
    window.addEventListener('keydown', key);
    return () => {
      window.removeEventListener('click', click);
      window.removeEventListener('contextmenu', rightClick);
      window.removeEventListener('scroll', onClose, true);
      window.removeEventListener('keydown', key);
    };
  }, [onClose]);

  const left = Math.max(0, Math.min(place.x, window.innerWidth - MENU_WIDTH));
  const top = Math.max(0, Math.min(place.y, window.innerHeight - MENU_HEIGHT));
  return (
    <div ref={menu} role="menu" className="fixed z-50 min-w-44 rounded-md border bg-popover p-1 text-popover-foreground shadow-md" style={{ left, top }}>
      <button
        type="button"
        role="menuitem"
        autoFocus
        className="flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-sm text-destructive outline-none hover:bg-destructive/10 focus-visible:bg-destructive/10"
        onClick={onDelete}
      >
        <Trash2 className="size-4" />
        {t('nav.deleteProject')}
      </button>
    </div>
  );
}
