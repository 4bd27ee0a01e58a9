"""Rendering a project document into a picture of its page."""

import base64
import binascii
import json
import math
import os
import urllib.parse

import cv2
import numpy as np

from . import geometry, image_io, paints, text_render
from .node_values import finite_number

BASE_IMAGE_IDS = ("editor-image", "base-image")
MAX_PAGE_PIXELS = image_io.MAX_PIXELS
MAX_NODES = 20_000
MAX_DEPTH = 64
SHAPE_TAGS = ("Rect", "Ellipse", "Star", "Polygon", "Path", "Pen", "Line")


class RenderError(RuntimeError):
    pass


def node_matrix(node):
    """Local to parent coordinates: translate (x, y), rotate (degrees, clockwise), scale."""
    x, y = finite_number(node.get("x")), finite_number(node.get("y"))
    angle = math.radians(finite_number(node.get("rotation")))
    sx, sy = finite_number(node.get("scaleX"), 1.0), finite_number(node.get("scaleY"), 1.0)
    cos, sin = math.cos(angle), math.sin(angle)
    return np.array([[cos * sx, -sin * sy, x], [sin * sx, cos * sy, y], [0, 0, 1]], np.float64)


def _apply(matrix, points):
    return points @ matrix[:2, :2].T + matrix[:2, 2]


def stroke_entries(node):
    """(paint, width) of every visible outline of a node, in drawing order."""
    stroke = node.get("stroke")
    node_width = finite_number(node.get("strokeWidth"), 1.0 if isinstance(stroke, str) else 0.0)
    entries = []
    for item in stroke if isinstance(stroke, list) else ([stroke] if stroke else []):
        if isinstance(item, str):
            paint, width = {"type": "solid", "color": item}, node_width
        elif isinstance(item, dict) and item.get("visible", True) is not False:
            style = item.get("style") if isinstance(item.get("style"), dict) else {}
            width = finite_number(style.get("strokeWidth"), finite_number(item.get("strokeWidth"), node_width))
            paint = item
        else:
            continue
        if width > 0 and paints.is_visible(paint):
            entries.append((paint, width))
    return entries


class Renderer:
    def __init__(self, project_path, pictures=None):
        self.project_path = os.path.abspath(project_path)
        self.folder = os.path.dirname(self.project_path)
        try:
            with open(project_path, "rb") as handle:
                raw = handle.read()
            self.document = json.loads(raw.decode("utf-8-sig"))
        except FileNotFoundError:
            raise RenderError(f"Project file not found: {project_path}") from None
        except (OSError, UnicodeDecodeError, ValueError) as error:
            raise RenderError(f"Cannot read project file {project_path}: {error}") from None
        if not isinstance(self.document, dict):
            raise RenderError("Project file does not hold a project document")
        settings = self.document.get("document")
        self.settings = settings if isinstance(settings, dict) else {}
        canvas = self.document.get("canvas")
        self.canvas = canvas if isinstance(canvas, dict) else None
        self.language = str(self.document.get("targetLang") or "")
        self.source_image = str(self.document.get("sourceImageUrl") or "")
        self._images = {url: _rgba(picture) for url, picture in (pictures or {}).items()}
        self._nodes = 0

    # --- pictures ---

    def _resolve(self, url):
        if url.startswith("asset://"):
            url = urllib.parse.unquote(urllib.parse.urlsplit(url).path.lstrip("/"))
        elif url.startswith(("http://127.0.0.1", "http://localhost")) and "/asset/" in url:
            url = urllib.parse.unquote(url.split("/asset/", 1)[1].split("?", 1)[0])
        elif url.startswith("file://"):
            url = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
        path = url if os.path.isabs(url) else os.path.join(self.folder, url)
        if not os.path.exists(path) and "\\" in path:
            path = path.replace("\\", "/")
        return path

    def image(self, url):
        """The picture of a url as RGBA; data URLs and file paths (any name, any format) are read."""
        if url in self._images:
            return self._images[url]
        if url.startswith("data:"):
            try:
                header, payload = url.split(",", 1)
                data = base64.b64decode(payload) if ";base64" in header else urllib.parse.unquote_to_bytes(payload)
                picture = image_io.decode_rgba(data, "embedded picture")
            except (ValueError, binascii.Error, image_io.ImageError) as error:
                raise RenderError(f"Cannot read an embedded picture: {error}") from None
        elif not url:
            raise RenderError("An image element has no picture")
        else:
            try:
                picture = image_io.load_rgba(self._resolve(url))
            except image_io.ImageError as error:
                raise RenderError(str(error)) from None
        self._images[url] = picture
        return picture

    def _base_image_url(self, url):
        for candidate in (url, self.source_image, os.path.join(self.folder, "inpainted.png")):
            if candidate and not candidate.startswith("data:") and os.path.isfile(self._resolve(candidate)):
                return candidate
        return url

    # --- page ---

    def page_size(self):
        width = finite_number((self.canvas or {}).get("width")) or finite_number(self.settings.get("width"))
        height = finite_number((self.canvas or {}).get("height")) or finite_number(self.settings.get("height"))
        if width <= 0 or height <= 0:
            if not self.source_image:
                raise RenderError("The project has no page size and no base image")
            picture = self.image(self._base_image_url(self.source_image))
            height, width = picture.shape[:2]
        width, height = int(round(width)), int(round(height))
        if width * height > MAX_PAGE_PIXELS:
            raise RenderError(f"Page too large: {width} x {height}")
        return width, height

    def render(self):
        width, height = self.page_size()
        self.page = np.zeros((height, width, 4), np.float32)
        self._draw_background(width, height)
        identity = np.eye(3)
        if self.canvas is None:
            base = {"tag": "Image", "id": "editor-image", "url": self.source_image, "width": width, "height": height}
            self._draw_node(base, identity, None, 1.0, 0)
        else:
            for child in self.canvas.get("children") or []:
                self._draw_node(child, identity, None, 1.0, 0)
        return _unpremultiply(self.page)

    def _draw_background(self, width, height):
        settings = self.settings
        if settings.get("backgroundType") == "image" and settings.get("backgroundImageUrl"):
            fills = [{"type": "image", "url": settings["backgroundImageUrl"], "mode": "cover"}]
        elif "backgroundColor" in settings:
            fills = paints.paint_list(settings.get("backgroundColor"))
        else:
            fills = paints.paint_list((self.canvas or {}).get("fill"))
        page = {"tag": "Rect", "width": width, "height": height, "fill": fills}
        self._draw_shape(page, "Rect", np.eye(3), None, 1.0, width, height, fills, [])

    # --- nodes ---

    def _draw_node(self, node, parent, clip, opacity, depth):
        if not isinstance(node, dict) or node.get("visible", True) is False:
            return
        self._nodes += 1
        if self._nodes > MAX_NODES or depth > MAX_DEPTH:
            raise RenderError("The project holds too many elements")
        matrix = parent @ node_matrix(node)
        if abs(np.linalg.det(matrix[:2, :2])) < 1e-9:
            return
        opacity *= min(1.0, max(0.0, finite_number(node.get("opacity"), 1.0)))
        if opacity <= 0:
            return
        tag = node.get("tag")
        width, height = finite_number(node.get("width")), finite_number(node.get("height"))
        if tag == "Text":
            self._draw_text(node, matrix, clip, opacity)
        elif tag == "Image":
            self._draw_image(node, matrix, clip, opacity, width, height)
        elif tag in ("Frame", "Box"):
            self._draw_shape(node, "Rect", matrix, clip, opacity, width, height,
                             paints.paint_list(node.get("fill")), stroke_entries(node))
            if node.get("overflow") == "hide":
                clip = self._clip_rect(matrix, width, height, clip)
        elif tag in SHAPE_TAGS:
            if tag in ("Path", "Pen") and (width <= 0 or height <= 0):
                width, height = geometry.path_bounds(geometry.outline(node, tag, 0, 0))
            self._draw_shape(node, tag, matrix, clip, opacity, width, height,
                             paints.paint_list(node.get("fill")), stroke_entries(node))
        for child in node.get("children") or []:
            self._draw_node(child, matrix, clip, opacity, depth + 1)

    def _draw_image(self, node, matrix, clip, opacity, width, height):
        url = str(node.get("url") or "")
        if node.get("id") in BASE_IMAGE_IDS:
            url = self._base_image_url(url)
        picture = self.image(url)
        natural_h, natural_w = picture.shape[:2]
        if width <= 0 and height <= 0:
            width, height = natural_w, natural_h
        elif width <= 0:
            width = height * natural_w / natural_h
        elif height <= 0:
            height = width * natural_h / natural_w
        strokes = stroke_entries(node)
        if (not strokes and not node.get("cornerRadius") and (width, height) == (natural_w, natural_h)
                and np.allclose(matrix[:2, :2], np.eye(2)) and np.allclose(matrix[:2, 2], np.round(matrix[:2, 2]))):
            self._paste(picture, int(round(matrix[0, 2])), int(round(matrix[1, 2])), clip, opacity)
            return
        fill = [{"type": "image", "url": url, "mode": "stretch"}]
        self._draw_shape(node, "Image", matrix, clip, opacity, width, height, fill, strokes)

    def _paste(self, picture, left, top, clip, opacity):
        """A picture drawn at its own size without any turn: copied, not resampled."""
        page_h, page_w = self.page.shape[:2]
        x0, y0 = max(0, left), max(0, top)
        x1, y1 = min(page_w, left + picture.shape[1]), min(page_h, top + picture.shape[0])
        if x1 <= x0 or y1 <= y0:
            return
        part = picture[y0 - top:y1 - top, x0 - left:x1 - left]
        if clip is None and opacity >= 1 and part[..., 3].min() == 255:
            # Opaque and unclipped: the picture replaces what lies under it.
            np.divide(part, np.float32(255.0), out=self.page[y0:y1, x0:x1], dtype=np.float32)
            return
        self._composite(paints.premultiply(part), (x0, y0, x1, y1), clip, opacity)

    def _bbox(self, points, grow):
        height, width = self.page.shape[:2]
        x0 = max(0, int(math.floor(points[:, 0].min() - grow)))
        y0 = max(0, int(math.floor(points[:, 1].min() - grow)))
        x1 = min(width, int(math.ceil(points[:, 0].max() + grow)))
        y1 = min(height, int(math.ceil(points[:, 1].max() + grow)))
        return (x0, y0, x1, y1) if x1 > x0 and y1 > y0 else None

    def _local_grid(self, matrix, bbox):
        x0, y0, x1, y1 = bbox
        ys, xs = np.mgrid[y0:y1, x0:x1].astype(np.float32)
        xs += 0.5
        ys += 0.5
        inverse = np.linalg.inv(matrix)
        lx = inverse[0, 0] * xs + inverse[0, 1] * ys + inverse[0, 2]
        ly = inverse[1, 0] * xs + inverse[1, 1] * ys + inverse[1, 2]
        return lx.astype(np.float32), ly.astype(np.float32)

    def _draw_shape(self, node, tag, matrix, clip, opacity, width, height, fills, strokes):
        subpaths = geometry.outline(node, tag, width, height)
        if not subpaths:
            return
        page_paths = [(_apply(matrix, points), closed) for points, closed in subpaths]
        scale = math.sqrt(abs(np.linalg.det(matrix[:2, :2])))
        widest = max([w for _, w in strokes], default=0.0) * scale
        bbox = self._bbox(np.concatenate([p for p, _ in page_paths]), widest + 2)
        if bbox is None:
            return
        x0, y0, x1, y1 = bbox
        origin = np.array([x0, y0])
        shape = (y1 - y0, x1 - x0)
        fillable = [p for p, _ in page_paths if len(p) >= 3]
        coverage = _fill_polygons(shape, [p - origin for p in fillable])
        grid = []

        def painted(paint, share):
            if paint.get("type", "solid") == "solid":
                # One colour: no coordinates needed (a page-sized grid costs more than the fill).
                return np.multiply.outer(share, paints.evaluate(paint, np.zeros(()), None, 0, 0, None))
            if not grid:
                grid.extend(self._local_grid(matrix, bbox))
            return paints.evaluate(paint, grid[0], grid[1], width, height, self.image) * share[..., None]

        for paint in fills:
            self._composite(painted(paint, coverage), bbox, clip, opacity)
        if not strokes:
            return
        closed = all(is_closed for _, is_closed in page_paths)
        default_align = "inside" if closed else "center"
        align = node.get("strokeAlign", default_align) if closed else "center"
        for paint, stroke_width in strokes:
            ring = _stroke_polygons(shape, [(p - origin, c) for p, c in page_paths], stroke_width * scale, align,
                                    coverage)
            self._composite(painted(paint, ring), bbox, clip, opacity)

    def _draw_text(self, node, matrix, clip, opacity):
        spec = text_render.TextSpec(node, self.language)
        if not spec.text.strip():
            return
        strokes = stroke_entries(node)
        margin = max([w for _, w in strokes], default=0.0) + 2
        layer = text_render.render(spec, margin)
        height, width = layer.fill.shape
        ox, oy = layer.origin
        ys, xs = np.mgrid[0:height, 0:width].astype(np.float32)
        lx, ly = xs + (ox + 0.5), ys + (oy + 0.5)
        box_w, box_h = layer.box
        align = node.get("strokeAlign", "outside")
        canvas = np.zeros((height, width, 4), np.float32)
        above = []
        for paint, stroke_width in strokes:
            ring, below = layer.stroke(stroke_width, align)
            colour = paints.evaluate(paint, lx, ly, box_w, box_h, self.image) * ring[..., None]
            if below:
                canvas = _over(colour, canvas)
            else:
                above.append(colour)
        fill_paints = paints.paint_list(node.get("fill", "#000000"))
        for paint in fill_paints:
            canvas = _over(paints.evaluate(paint, lx, ly, box_w, box_h, self.image) * layer.fill[..., None], canvas)
        for colour in above:
            canvas = _over(colour, canvas)
        if layer.emoji is not None:
            canvas = _over(layer.emoji, canvas)
        to_page = matrix @ np.array([[1, 0, ox], [0, 1, oy], [0, 0, 1]], np.float64)
        corners = _apply(to_page, np.array([[0, 0], [width, 0], [width, height], [0, height]], np.float64))
        bbox = self._bbox(corners, 1)
        if bbox is None:
            return
        x0, y0, x1, y1 = bbox
        warp = (np.array([[1, 0, -x0], [0, 1, -y0], [0, 0, 1]], np.float64) @ to_page)[:2]
        placed = cv2.warpAffine(canvas, warp, (x1 - x0, y1 - y0), flags=cv2.INTER_LINEAR,
                                borderMode=cv2.BORDER_CONSTANT, borderValue=(0, 0, 0, 0))
        self._composite(placed, bbox, clip, opacity)

    def _clip_rect(self, matrix, width, height, clip):
        page_h, page_w = self.page.shape[:2]
        corners = _apply(matrix, np.array([[0, 0], [width, 0], [width, height], [0, height]], np.float64))
        if _covers((page_h, page_w), [corners]):
            return clip  # a frame around the whole page hides nothing
        mask = _fill_polygons((page_h, page_w), [corners])
        return mask if clip is None else mask * clip

    def _composite(self, layer, bbox, clip, opacity):
        x0, y0, x1, y1 = bbox
        if clip is not None:
            layer = layer * clip[y0:y1, x0:x1, None]
        if opacity < 1:
            layer = layer * opacity
        # In place: a page-sized layer would otherwise cost two page-sized temporaries.
        region = self.page[y0:y1, x0:x1]
        region *= 1.0 - layer[..., 3:4]
        region += layer


def _rgba(picture):
    if picture.shape[2] == 4:
        return picture
    return np.concatenate([picture, np.full(picture.shape[:2] + (1,), 255, np.uint8)], axis=2)


def _over(top, bottom):
    return top + bottom * (1.0 - top[..., 3:4])


def _fixed(points):
    return np.round(points * 16).astype(np.int32)


def _covers(shape, polygons):
    """Whether the polygons are one upright rectangle over the whole area (the page, its frame)."""
    if len(polygons) != 1 or len(polygons[0]) != 4:
        return False
    xs, ys = polygons[0][:, 0], polygons[0][:, 1]
    upright = all(np.count_nonzero(values == values.min()) == 2 for values in (xs, ys))
    return upright and xs.min() <= 0 and ys.min() <= 0 and xs.max() >= shape[1] and ys.max() >= shape[0]


def _fill_polygons(shape, polygons):
    if _covers(shape, polygons):
        return np.ones((1, 1), np.float32)  # broadcasts: a page-sized fill paints one colour, not a page of it
    canvas = np.zeros(shape, np.uint8)
    if polygons:
        cv2.fillPoly(canvas, [_fixed(p) for p in polygons], 255, lineType=cv2.LINE_AA, shift=4)
    return canvas.astype(np.float32) / 255.0


def _stroke_polygons(shape, paths, width, align, coverage):
    canvas = np.zeros(shape, np.uint8)
    thickness = width if align == "center" else 2 * width
    weight = min(1.0, thickness)
    for points, closed in paths:
        cv2.polylines(canvas, [_fixed(points)], closed, 255, thickness=max(1, int(round(thickness))),
                      lineType=cv2.LINE_AA, shift=4)
    ring = canvas.astype(np.float32) / 255.0 * weight
    if align == "inside":
        return ring * coverage
    if align == "outside":
        return ring * (1.0 - coverage)
    return ring


def _unpremultiply(page):
    alpha = page[..., 3:4]
    if alpha.min() >= 1.0:
        # The page is not drawn on again: scaled in place, without page-sized temporaries.
        page *= np.float32(255.0)
        np.round(page, out=page)
        np.clip(page, 0, 255, out=page)
        return page.astype(np.uint8)
    colour = np.where(alpha > 1e-6, page[..., :3] / np.maximum(alpha, 1e-6), 0.0)
    rgba = np.concatenate([colour, alpha], axis=2)
    return np.clip(np.round(rgba * 255.0), 0, 255).astype(np.uint8)


def export(project_path, output_path, pictures=None):
    """Renders the project and writes the page to the output path (format by its extension).
    `pictures`: {url: RGB or RGBA array} already in memory."""
    picture = Renderer(project_path, pictures).render()
    if picture[..., 3].min() == 255:
        picture = picture[..., :3]
    elif os.path.splitext(output_path)[1].lower() in (".jpg", ".jpeg"):
        alpha = picture[..., 3:4].astype(np.float32) / 255.0
        flat = picture[..., :3].astype(np.float32) * alpha + 255.0 * (1.0 - alpha)
        picture = np.round(flat).astype(np.uint8)
    image_io.save_image(output_path, picture)
