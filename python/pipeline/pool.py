"""Objects that one thread may use at a time (a network, a recognition engine), lent out from a
pool that holds at most a few of each kind: threads reading lines in parallel never share one,
and a thread that finds every one lent out waits for one to come back rather than building its own
(each costs memory for as long as the service runs, and building one takes longer than a line)."""

import contextlib
import os
import threading
from concurrent.futures import ThreadPoolExecutor


def default_limit():
    """Objects of one kind: a quarter of the cores. Each engine or network holds tens of megabytes
    for as long as the service runs, and the threads do much of each line's work in Python, where
    more engines than that would only wait."""
    return max(2, (os.cpu_count() or 1) // 4)


class Pool:
    def __init__(self, make, limit=None):
        self._make = make
        self.limit = limit or default_limit()
        self._idle = {}
        self._made = {}
        self._changed = threading.Condition()

    @contextlib.contextmanager
    def borrow(self, key):
        item = self._take(key)
        try:
            yield item
        finally:
            self._give_back(key, item)

    def _take(self, key):
        with self._changed:
            idle = self._idle.setdefault(key, [])
            self._changed.wait_for(lambda: idle or self._made.get(key, 0) < self.limit)
            if idle:
                return idle.pop()
            self._made[key] = self._made.get(key, 0) + 1
        return self._build(key)

    def _build(self, key):
        try:
            return self._make(key)
        except BaseException:
            with self._changed:
                self._made[key] -= 1
                self._changed.notify_all()
            raise

    def _give_back(self, key, item):
        with self._changed:
            self._idle[key].append(item)
            self._changed.notify_all()

    def prepare(self, key):
        """Makes one object for the key now (when it has none), so that the first use does not wait for it."""
        with self.borrow(key):
            pass

    def made(self, key):
        with self._changed:
            return self._made.get(key, 0)

    def fill(self, keys, workers=None):
        """Builds every object the keys may have, several at once, so that no page waits for one;
        the first failure is raised once the others are built."""
        jobs = []
        with self._changed:
            for key in dict.fromkeys(keys):
                self._idle.setdefault(key, [])
                jobs += [key] * (self.limit - self._made.get(key, 0))
                self._made[key] = self.limit

        def build(key):
            self._give_back(key, self._build(key))

        with ThreadPoolExecutor(max_workers=workers or os.cpu_count() or 1) as executor:
            futures = [executor.submit(build, key) for key in jobs]
        for future in futures:
            future.result()
