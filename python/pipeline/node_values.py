"""Reading numeric attributes of the project document, which may be missing, text or not finite."""

import math


def finite_number(value, default=0.0):
    try:
        number = float(value)
    except (TypeError, ValueError):
        return default
    return number if math.isfinite(number) else default
