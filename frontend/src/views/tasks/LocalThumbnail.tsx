import { ImageIcon } from 'lucide-react';
import { useLocalImageSource } from '../../editor/project/useLocalImageSource';

// A local picture in a list: through the asset scheme, read once from the data folder when that
// fails, and a muted square with an image icon when there is nothing to show.
export function LocalThumbnail({ path, className, iconClassName = 'size-4' }: { path: string | undefined; className: string; iconClassName?: string }) {
  const image = useLocalImageSource(path);
  if (image.failed || !image.src) {
    return (
      <div className={`flex items-center justify-center bg-muted text-muted-foreground ${className}`}>
        <ImageIcon aria-hidden="true" className={iconClassName} />
      </div>
    );
  }
  return <img src={image.src} onError={image.onError} alt="" draggable={false} className={`object-cover ${className}`} />;
}
