"""Builds tiny ONNX inpainting models byte by byte (no onnx package on the machine)."""

import numpy as np


def _varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def _key(number, wire):
    return _varint((number << 3) | wire)


def _int(number, value):
    return _key(number, 0) + _varint(value)


def _bytes(number, value):
    if isinstance(value, str):
        value = value.encode()
    return _key(number, 2) + _varint(len(value)) + value


def _dim(value):
    return _bytes(1, _int(1, value) if isinstance(value, int) else _bytes(2, value))


def _value_info(name, elem_type, dims):
    shape = b"".join(_dim(d) for d in dims)
    tensor_type = _int(1, elem_type) + _bytes(2, shape)
    return _bytes(1, name) + _bytes(2, _bytes(1, tensor_type))


def _tensor(name, array):
    array = np.ascontiguousarray(array, np.float32)
    dims = b"".join(_int(1, d) for d in array.shape)
    return dims + _int(2, 1) + _bytes(8, name) + _bytes(9, array.tobytes())


def _node(op, inputs, outputs, attributes=b""):
    return b"".join(_bytes(1, i) for i in inputs) + b"".join(_bytes(2, o) for o in outputs) + _bytes(4, op) + attributes


def _int_attribute(name, value):
    return _bytes(5, _bytes(1, name) + _int(20, 2) + _int(3, value))


def _ints_attribute(name, values):
    return _bytes(5, _bytes(1, name) + _int(20, 7) + b"".join(_int(8, v) for v in values))


def fill_model(colour, size=None, image_name="image", mask_name="mask", hole_is_one=True):
    """A network whose output is the input picture with its holes painted in `colour` (RGB 0..255).

    `size`: a fixed square input size, or None for any size. With `hole_is_one` False the mask
    input marks the pixels to keep, as MI-GAN's does."""
    h = w = size if size else None
    dims_image = [1, 3, h or "H", w or "W"]
    dims_mask = [1, 1, h or "H", w or "W"]
    weights = np.zeros((3, 4, 1, 1), np.float32)
    for channel in range(3):
        weights[channel, channel] = 1.0
        weights[channel, 3] = colour[channel] / 255.0 * (1 if hole_is_one else -1)
    bias = np.zeros(3, np.float32) if hole_is_one else np.array(colour, np.float32) / 255.0
    nodes = _bytes(1, _node("Concat", [image_name, mask_name], ["stacked"], _int_attribute("axis", 1)))
    nodes += _bytes(1, _node("Conv", ["stacked", "weights", "bias"], ["output"], _ints_attribute("kernel_shape", [1, 1])))
    graph = nodes + _bytes(2, "fill")
    graph += _bytes(5, _tensor("weights", weights)) + _bytes(5, _tensor("bias", bias))
    graph += _bytes(11, _value_info(image_name, 1, dims_image)) + _bytes(11, _value_info(mask_name, 1, dims_mask))
    graph += _bytes(12, _value_info("output", 1, [1, 3, h or "H", w or "W"]))
    opset = _bytes(1, "") + _int(2, 11)
    return _int(1, 7) + _bytes(8, opset) + _bytes(7, graph)
