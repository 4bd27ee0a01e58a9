import { useCallback, useRef, useState, type ReactNode } from 'react';
import { buttonClass } from '../ui/Button';
import { loadOnce } from '../ui/loadOnce';
import { useLoadAfterPaint } from '../ui/useLoadAfterPaint';

export interface HeaderMenuChoice {
  key: string;
  content: ReactNode;
  current: boolean;
  choose: () => void;
}

export interface HeaderMenuProps {
  label: string;
  trigger: ReactNode;
  choices: HeaderMenuChoice[];
}

export type MenuCode = typeof import('./HeaderMenuPopup');

const ignore = () => undefined;

interface Loaded {
  code: MenuCode;
  open: boolean;
  focus: boolean;
}

// The menus' code with its floating layer is a good part of the page's script: the buttons are drawn
// at once and the code comes after the first paint, or at a click that finds it missing; the menu then
// opens as soon as it is in, and the focus stays where it was. The menus made by one call share one
// load of the code.
export function deferredHeaderMenu(load: () => Promise<MenuCode>) {
  const menuCode = loadOnce(load);

  return function HeaderMenu(props: HeaderMenuProps) {
    const [loaded, setLoaded] = useState<Loaded | undefined>(() => {
      const code = menuCode.current();
      return code && { code, open: false, focus: false };
    });
    const placeholder = useRef<HTMLButtonElement>(null);
    const clicked = useRef(false);

    // Taken once, while the placeholder is still in the page.
    const take = useCallback((code: MenuCode) => {
      const button = placeholder.current;
      if (button) setLoaded({ code, open: clicked.current, focus: button === document.activeElement });
    }, []);

    useLoadAfterPaint(menuCode, take);

    if (loaded) return <loaded.code.HeaderMenuPopup {...props} defaultOpen={loaded.open} focusTrigger={loaded.focus} />;
    return (
      <button
        ref={placeholder}
        type="button"
        className={buttonClass('ghost', 'sm')}
        aria-label={props.label}
        aria-haspopup="menu"
        aria-expanded={false}
        onClick={() => {
          clicked.current = true;
          void menuCode.load().then(take, ignore);
        }}
        // Escape takes back a click whose menu has not opened yet.
        onKeyDown={(event) => {
          if (event.key === 'Escape') clicked.current = false;
        }}
      >
        {props.trigger}
      </button>
    );
  };
}

export const HeaderMenu = deferredHeaderMenu(() => import('./HeaderMenuPopup'));
