"""Recognition, masking, inpainting, translation, layout and rendering of translated pages."""
