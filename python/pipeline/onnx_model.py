"""Inpainting networks in ONNX form, run by OpenCV's DNN module.

OpenCV does not tell the names and shapes of a network's inputs, so they are read from the
file's graph here (a few fields of the ONNX protobuf).
"""

import cv2
import numpy as np

ONNX_FLOAT, ONNX_UINT8 = 1, 2


class ModelError(RuntimeError):
    pass


def _varint(data, position):
    result, shift = 0, 0
    while True:
        if position >= len(data):
            raise ModelError("truncated model file")
        byte = data[position]
        position += 1
        result |= (byte & 0x7F) << shift
        if not byte & 0x80:
            return result, position
        shift += 7


def _fields(data):
    """(field number, wire type, value) of one protobuf message; value is int or bytes."""
    position = 0
    while position < len(data):
        key, position = _varint(data, position)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, position = _varint(data, position)
        elif wire == 1:
            value, position = data[position:position + 8], position + 8
        elif wire == 2:
            length, position = _varint(data, position)
            value, position = data[position:position + length], position + length
        elif wire == 5:
            value, position = data[position:position + 4], position + 4
        else:
            raise ModelError("unsupported protobuf wire type")
        yield number, wire, value


def _first(data, number):
    for field, _, value in _fields(data):
        if field == number:
            return value
    return None


def graph_inputs(data):
    """[(name, element type, [dim or None])] of the graph's real inputs (initialisers left out)."""
    graph = _first(data, 7)  # ModelProto.graph
    if graph is None:
        raise ModelError("not an ONNX model")
    initialisers, inputs = set(), []
    for field, _, value in _fields(graph):
        if field == 5:  # GraphProto.initializer → TensorProto.name (8)
            name = _first(value, 8)
            if name is not None:
                initialisers.add(bytes(name).decode())
        elif field == 11:  # GraphProto.input → ValueInfoProto
            inputs.append(value)
    result = []
    for info in inputs:
        name = bytes(_first(info, 1) or b"").decode()
        if name in initialisers:
            continue
        elem_type, dims = ONNX_FLOAT, []
        type_proto = _first(info, 2)
        tensor = _first(type_proto, 1) if type_proto is not None else None
        if tensor is not None:
            elem_type = _first(tensor, 1) or ONNX_FLOAT
            shape = _first(tensor, 2)
            if shape is not None:
                for field, _, dim in _fields(shape):
                    if field == 1:
                        value = _first(dim, 1)
                        dims.append(value if value else None)
        result.append((name, elem_type, dims))
    return result


class OnnxInpainter:
    """Runs an inpainting network over the masked parts of an image.

    `hole_is_one`: the mask input marks the pixels to fill (LaMa) rather than the pixels to keep (MI-GAN).
    """

    def __init__(self, path, hole_is_one=True):
        with open(path, "rb") as handle:
            data = handle.read()
        inputs = graph_inputs(data)
        if len(inputs) != 2:
            raise ModelError(f"expected two inputs (image and mask), found {len(inputs)}")
        by_channels = {}
        for name, elem_type, dims in inputs:
            channels = dims[1] if len(dims) == 4 else None
            key = "mask" if ("mask" in name.lower() or channels == 1) else "image"
            by_channels[key] = (name, elem_type, dims)
        if set(by_channels) != {"image", "mask"}:
            raise ModelError("cannot tell the image input from the mask input")
        self.image_input, self.mask_input = by_channels["image"], by_channels["mask"]
        dims = self.image_input[2]
        self.fixed_size = (dims[2], dims[3]) if len(dims) == 4 and dims[2] and dims[3] else None
        self.hole_is_one = hole_is_one
        try:
            self.net = cv2.dnn.readNetFromONNX(path)
        except cv2.error as error:
            raise ModelError(f"OpenCV cannot load the model: {str(error).strip().splitlines()[-1]}") from None
        self.path = path

    def _blob(self, array, spec, is_mask):
        _, elem_type, _ = spec
        scale = 255.0 if elem_type == ONNX_UINT8 else 1.0
        if is_mask:
            values = array.astype(np.float32) if self.hole_is_one else 1.0 - array.astype(np.float32)
            return (values * scale)[None, None, :, :].astype(np.float32)
        return (array.astype(np.float32) / 255.0 * scale).transpose(2, 0, 1)[None].astype(np.float32)

    def run(self, rgb, hole):
        """The network's picture for one crop: rgb uint8 (h, w, 3), hole bool (h, w)."""
        height, width = hole.shape
        if self.fixed_size:
            target_h, target_w = self.fixed_size
        else:
            target_h, target_w = (-(-height // 8)) * 8, (-(-width // 8)) * 8
        image = cv2.resize(rgb, (target_w, target_h), interpolation=cv2.INTER_AREA)
        mask = cv2.resize(hole.astype(np.uint8), (target_w, target_h), interpolation=cv2.INTER_NEAREST) > 0
        image = np.where(mask[..., None], 0, image)
        self.net.setInput(self._blob(image, self.image_input, False), self.image_input[0])
        self.net.setInput(self._blob(mask, self.mask_input, True), self.mask_input[0])
        output = np.asarray(self.net.forward())
        if output.ndim != 4 or output.shape[1] != 3:
            raise ModelError(f"unexpected output shape {tuple(output.shape)}")
        picture = output[0].transpose(1, 2, 0)
        if float(picture.max()) <= 1.5:
            picture = picture * 255.0
        picture = np.clip(picture, 0, 255).astype(np.uint8)
        return cv2.resize(picture, (width, height), interpolation=cv2.INTER_CUBIC)
