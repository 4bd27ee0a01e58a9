// Shared looks of drop-down menus.
export const MENU_POPUP =
  'min-w-[9rem] rounded-md border bg-popover p-1 text-popover-foreground shadow-md outline-none max-h-[var(--available-height)] overflow-y-auto';
export const MENU_ITEM =
  "flex cursor-default select-none items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[current]:font-medium data-[current]:bg-secondary [&_svg]:size-4 [&_svg]:shrink-0";
