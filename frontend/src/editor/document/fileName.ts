// The pipeline names its copy of the picked image "source.<ext>"; such a name means nothing to the
// user, so the project record's file name is shown instead.
const WORK_COPY_NAME = /^source\.(png|jpg|jpeg|webp|gif|bmp|heic|heif)$/i;
const FALLBACK_FILE_NAME = 'image.png';

export function isWorkCopyFileName(name: string): boolean {
  return WORK_COPY_NAME.test(name.trim());
}

export function effectiveFileName(storedName: string | undefined, recordFileName: string | undefined): string {
  const stored = storedName?.trim() ?? '';
  if (stored && !isWorkCopyFileName(stored)) return storedName as string;
  const record = recordFileName?.trim() ?? '';
  return record ? (recordFileName as string) : FALLBACK_FILE_NAME;
}
