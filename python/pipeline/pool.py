"""Objects that one thread may use at a time (a network, a recognition engine), lent out from a
pool that grows when every one is busy, so that threads reading lines in parallel never share one."""

import contextlib
import threading


class Pool:
    def __init__(self, make):
        self._make = make
        self._idle = {}
        self._lock = threading.Lock()

    @contextlib.contextmanager
    def borrow(self, key):
        with self._lock:
            idle = self._idle.setdefault(key, [])
            item = idle.pop() if idle else None
        if item is None:
            item = self._make(key)
        try:
            yield item
        finally:
            with self._lock:
                self._idle[key].append(item)

    def prepare(self, key):
        """Makes one object for the key now, so that the first use does not wait for it."""
        with self.borrow(key):
            pass
