import { useEffect, useState } from 'react';
import type { ImageEngine } from './imageEngine';

// Whether the engine can erase, and with which model; asked again for each picture and work folder.
// Until it answers, erasing is offered with the default model.
export function useEraseEngine(engine: ImageEngine, imageUrl: string, workDir: string | undefined) {
  const [inpaintReady, setInpaintReady] = useState(true);
  const [inpaintModel, setInpaintModel] = useState('lama');
  useEffect(() => {
    let current = true;
    setInpaintReady(true);
    setInpaintModel('lama');
    engine.inpaintReady().then(
      (ready) => current && setInpaintReady(ready),
      () => current && setInpaintReady(false),
    );
    engine.inpaintModel().then(
      (model) => current && setInpaintModel(model),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [engine, imageUrl, workDir]);
  return { inpaintReady, inpaintModel };
}
