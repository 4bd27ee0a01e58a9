"""Recognition, masking, inpainting, translation, layout and rendering of translated pages."""

import os

# Tesseract spreads its work over OpenMP threads; on the small crops it gets that costs more than
# it gains, and several tasks run at once. The OpenMP runtime reads this once, when the first
# library that uses it loads (OpenCV does), so it is set before anything else is imported.
os.environ.setdefault("OMP_THREAD_LIMIT", "1")
