import { Menu } from '@base-ui/react/menu';
import { useLayoutEffect, useRef } from 'react';
import { buttonClass } from '../ui/Button';
import { MENU_ITEM, MENU_POPUP } from '../ui/menuParts';
import type { HeaderMenuProps } from './HeaderMenu';

// A header menu once its code is in: it replaces the button drawn meanwhile, takes over its focus and
// opens at once when that button was clicked.
export function HeaderMenuPopup({ label, trigger, choices, defaultOpen, focusTrigger }: HeaderMenuProps & { defaultOpen: boolean; focusTrigger: boolean }) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (focusTrigger) triggerRef.current?.focus();
  }, [focusTrigger]);

  return (
    <Menu.Root defaultOpen={defaultOpen}>
      <Menu.Trigger ref={triggerRef} className={buttonClass('ghost', 'sm')} aria-label={label}>
        {trigger}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner align="end" sideOffset={4} className="z-50">
          <Menu.Popup className={MENU_POPUP}>
            {choices.map((choice) => (
              <Menu.Item key={choice.key} className={MENU_ITEM} data-current={choice.current || undefined} onClick={choice.choose}>
                {choice.content}
              </Menu.Item>
            ))}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
