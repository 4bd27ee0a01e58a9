// Shared looks of modal dialogs.
export const DIALOG_BACKDROP = 'fixed inset-0 z-50 bg-black/50 transition-opacity data-[ending-style]:opacity-0 data-[starting-style]:opacity-0';
export const DIALOG_POPUP =
  'fixed left-1/2 top-1/2 z-50 grid w-[min(92vw,32rem)] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-background p-6 text-foreground shadow-lg outline-none';
export const DIALOG_TITLE = 'text-lg font-semibold leading-none';
export const DIALOG_DESCRIPTION = 'text-sm text-muted-foreground';
