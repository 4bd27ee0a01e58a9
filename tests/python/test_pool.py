"""The pool that lends engines and networks to the threads reading a page's lines."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from pipeline.pool import Pool


class Counting:
    """Makes numbered objects and records how many are lent out at once."""

    def __init__(self, fail_first=False):
        self.made, self.busy, self.most_busy = [], 0, 0
        self._lock = threading.Lock()
        self._fail = fail_first

    def make(self, key):
        with self._lock:
            if self._fail:
                self._fail = False
                raise RuntimeError("cannot load the model")
            self.made.append(key)
            return (key, len(self.made))

    def use(self, pool, key):
        with pool.borrow(key) as item:
            with self._lock:
                self.busy += 1
                self.most_busy = max(self.most_busy, self.busy)
            time.sleep(0.01)
            with self._lock:
                self.busy -= 1
            return item


@pytest.mark.parametrize("limit", [1, 2, 3])
def test_many_threads_share_at_most_the_limit_of_objects(limit):
    maker = Counting()
    pool = Pool(maker.make, limit)
    with ThreadPoolExecutor(max_workers=8) as executor:
        used = list(executor.map(lambda _: maker.use(pool, "jpn"), range(40)))
    assert len(maker.made) == limit and maker.most_busy == limit
    assert set(used) == {("jpn", n) for n in range(1, limit + 1)}


def test_each_key_has_its_own_objects():
    maker = Counting()
    pool = Pool(maker.make, 2)
    with pool.borrow("jpn") as first, pool.borrow("kor") as second:
        assert first[0] == "jpn" and second[0] == "kor"
    with pool.borrow("jpn") as again:
        assert again == first


def test_a_failed_build_leaves_its_place_to_the_next_thread():
    maker = Counting(fail_first=True)
    pool = Pool(maker.make, 1)
    with pytest.raises(RuntimeError):
        with pool.borrow("jpn"):
            pass
    with pool.borrow("jpn") as item:
        assert item == ("jpn", 1)


def test_filling_builds_everything_before_the_first_borrow():
    maker = Counting()
    pool = Pool(maker.make, 3)
    pool.fill(["jpn", "kor", "jpn"])
    assert sorted(maker.made) == ["jpn"] * 3 + ["kor"] * 3
    with ThreadPoolExecutor(max_workers=8) as executor:
        list(executor.map(lambda _: maker.use(pool, "kor"), range(20)))
    assert len(maker.made) == 6
    pool.fill(["kor"])
    assert len(maker.made) == 6
