"""Grouping items that are joined pair by pair (union-find)."""


class DisjointSets:
    def __init__(self, count):
        self._parent = list(range(count))

    def _find(self, i):
        parent = self._parent
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    def join(self, i, j):
        self._parent[self._find(i)] = self._find(j)

    def groups(self, items):
        """The items in groups, each group in item order, groups in the order of their first item."""
        groups = {}
        for index, item in enumerate(items):
            groups.setdefault(self._find(index), []).append(item)
        return list(groups.values())
