import { useEffect, useState } from 'react';
import { BRUSH } from './brush';

export type BrushMode = 'erase' | 'color';

// Kept between openings of the dialog.
const kept = { size: BRUSH.size.initial as number, color: BRUSH.color as string };

const initialOpacity = (mode: BrushMode) => (mode === 'color' ? BRUSH.colorOpacity.initial : BRUSH.eraseOpacity.initial);

// The brush as the user sets it: mode, size, colour (picked or taken with the eyedropper), opacity.
export function useBrushSettings() {
  const [mode, setMode] = useState<BrushMode>('erase');
  const [eyedropper, setEyedropper] = useState(false);
  const [size, setSize] = useState(kept.size);
  const [color, setColor] = useState(kept.color);
  const [opacity, setOpacity] = useState<number>(BRUSH.eraseOpacity.initial);

  useEffect(() => {
    kept.size = size;
    kept.color = color;
  }, [size, color]);

  const reset = () => {
    setMode('erase');
    setEyedropper(false);
    setOpacity(initialOpacity('erase'));
  };

  // Answers whether the mode changed.
  const switchMode = (next: BrushMode) => {
    if (next === mode) return false;
    setMode(next);
    setEyedropper(false);
    setOpacity(initialOpacity(next));
    return true;
  };

  const pickColor = (hex: string) => {
    setColor(hex);
    setEyedropper(false);
  };

  const opacityRange = mode === 'color' ? BRUSH.colorOpacity : BRUSH.eraseOpacity;
  return { mode, eyedropper, size, color, opacity, opacityRange, setSize, setOpacity, setEyedropper, pickColor, reset, switchMode };
}

export type BrushSettings = ReturnType<typeof useBrushSettings>;
