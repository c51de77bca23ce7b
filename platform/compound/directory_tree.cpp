// The sibling tree of each storage: a red-black tree in the directory's order,
// kept balanced on every insertion and removal so that lookups and listing
// stay fast with many thousands of siblings. Parent links live in memory only.
#include <algorithm>
#include <functional>

#include "platform/compound/document.h"
#include "platform/compound/names.h"
#include "platform/compound/status.h"

namespace zx::compound {

// Keeps each storage's children in a red-black tree whose nodes are indices into dir_ and whose
// root is the storage's child field. Insertion and removal change links through SetLeft, SetRight,
// Replace and the two rotations, which also maintain the parent links and mark changed entries
// with Touch. Both rely on the tree being sound already; Rebuild makes it so from any loop-free
// shape and sets treeSound, which lets Find descend by comparison instead of scanning. kNoStream
// stands for a missing node and counts as black.
void Document::SetLeft(std::uint32_t node, std::uint32_t value) {
  dir_[node].left = value;
  if (value != kNoStream) dir_[value].parent = node;
  Touch(node);
}

void Document::SetRight(std::uint32_t node, std::uint32_t value) {
  dir_[node].right = value;
  if (value != kNoStream) dir_[value].parent = node;
  Touch(node);
}

void Document::SetRed(std::uint32_t node, bool red) {
  // Returning early on an unchanged colour keeps the entry's directory sector from being marked
  // for writing without need.
  if (node == kNoStream || dir_[node].red == red) return;
  dir_[node].red = red;
  Touch(node);
}

// Points whatever pointed at from (a parent's link or the storage's child) at to.
void Document::Replace(std::uint32_t storage, std::uint32_t parent, std::uint32_t from, std::uint32_t to) {
  // No parent means from is the root, so the link to change lies in the storage's own entry. The
  // links inside from are left alone and remain readable by the caller.
  if (parent == kNoStream) {
    dir_[storage].child = to;
    Touch(storage);
  } else if (dir_[parent].left == from) {
    dir_[parent].left = to;
    Touch(parent);
  } else {
    dir_[parent].right = to;
    Touch(parent);
  }
  if (to != kNoStream) dir_[to].parent = parent;
}

// Lifts x's right child y into x's place and hangs x under it on the left; y must exist. The order
// matters: y's left subtree moves to x before SetLeft overwrites that link, and Replace needs x's
// old parent before SetLeft changes it.
void Document::RotateLeft(std::uint32_t storage, std::uint32_t x) {
  const std::uint32_t y = dir_[x].right;
  SetRight(x, dir_[y].left);
  Replace(storage, dir_[x].parent, x, y);
  SetLeft(y, x);
}

void Document::RotateRight(std::uint32_t storage, std::uint32_t x) {
  const std::uint32_t y = dir_[x].left;
  SetLeft(x, dir_[y].right);
  Replace(storage, dir_[x].parent, x, y);
  SetRight(y, x);
}

void Document::TreeInsert(std::uint32_t storage, std::uint32_t node) {
  std::uint32_t parent = kNoStream;
  std::uint32_t at = dir_[storage].child;
  bool left = false;
  while (at != kNoStream) {
    parent = at;
    left = CompareNames(dir_[node].name, dir_[at].name) < 0;
    at = left ? dir_[at].left : dir_[at].right;
  }
  dir_[node].left = dir_[node].right = kNoStream;
  dir_[node].red = true;
  dir_[node].parent = parent;
  Touch(node);
  if (parent == kNoStream) {
    dir_[storage].child = node;
    Touch(storage);
  } else if (left) {
    SetLeft(parent, node);
  } else {
    SetRight(parent, node);
  }
  RebalanceAfterInsert(storage, node);
}

// Restores the tree's colours after the red node was linked in.
void Document::RebalanceAfterInsert(std::uint32_t storage, std::uint32_t node) {
  std::uint32_t z = node;
  while (IsRed(dir_[z].parent)) {
    std::uint32_t p = dir_[z].parent;
    const std::uint32_t g = dir_[p].parent;
    if (p == dir_[g].left) {
      const std::uint32_t uncle = dir_[g].right;
      if (IsRed(uncle)) {
        SetRed(p, false);
        SetRed(uncle, false);
        SetRed(g, true);
        z = g;
      } else {
        if (z == dir_[p].right) {
          z = p;
          RotateLeft(storage, z);
          p = dir_[z].parent;
        }
        SetRed(p, false);
        SetRed(g, true);
        RotateRight(storage, g);
      }
    } else {
      const std::uint32_t uncle = dir_[g].left;
      if (IsRed(uncle)) {
        SetRed(p, false);
        SetRed(uncle, false);
        SetRed(g, true);
        z = g;
      } else {
        if (z == dir_[p].left) {
          z = p;
          RotateRight(storage, z);
          p = dir_[z].parent;
        }
        SetRed(p, false);
        SetRed(g, true);
        RotateLeft(storage, g);
      }
    }
  }
  SetRed(dir_[storage].child, false);
}

void Document::TreeErase(std::uint32_t storage, std::uint32_t node) {
  std::uint32_t x;
  std::uint32_t xParent;
  if (!TreeUnlink(storage, node, &x, &xParent)) RebalanceAfterErase(storage, x, xParent);
}

// Takes the node out of its storage's tree: a node with two children gives
// its place to its successor. x is the node that took the place of the one
// that left the tree's shape (kNoStream for none) and xParent its parent;
// answers whether the node that left was red, when the tree keeps its
// balance as it is.
bool Document::TreeUnlink(std::uint32_t storage, std::uint32_t z, std::uint32_t* x, std::uint32_t* xParent) {
  std::uint32_t y = z;
  bool removedRed = dir_[y].red;
  if (dir_[z].left == kNoStream) {
    *x = dir_[z].right;
    *xParent = dir_[z].parent;
    Replace(storage, dir_[z].parent, z, *x);
  } else if (dir_[z].right == kNoStream) {
    *x = dir_[z].left;
    *xParent = dir_[z].parent;
    Replace(storage, dir_[z].parent, z, *x);
  } else {
    y = dir_[z].right;
    while (dir_[y].left != kNoStream) y = dir_[y].left;
    removedRed = dir_[y].red;
    *x = dir_[y].right;
    if (dir_[y].parent == z) {
      *xParent = y;
    } else {
      *xParent = dir_[y].parent;
      Replace(storage, dir_[y].parent, y, *x);
      SetRight(y, dir_[z].right);
    }
    Replace(storage, dir_[z].parent, z, y);
    SetLeft(y, dir_[z].left);
    SetRed(y, dir_[z].red);
  }
  dir_[z].left = dir_[z].right = dir_[z].parent = kNoStream;
  return removedRed;
}

// Restores the tree's colours after a black node left it: x carries the
// missing black up until it can be given to a red node or a rotation.
void Document::RebalanceAfterErase(std::uint32_t storage, std::uint32_t x, std::uint32_t xParent) {
  while (x != dir_[storage].child && !IsRed(x)) {
    if (x == dir_[xParent].left) {
      std::uint32_t w = dir_[xParent].right;
      if (IsRed(w)) {
        SetRed(w, false);
        SetRed(xParent, true);
        RotateLeft(storage, xParent);
        w = dir_[xParent].right;
      }
      if (!IsRed(dir_[w].left) && !IsRed(dir_[w].right)) {
        SetRed(w, true);
        x = xParent;
        xParent = dir_[x].parent;
      } else {
        if (!IsRed(dir_[w].right)) {
          SetRed(dir_[w].left, false);
          SetRed(w, true);
          RotateRight(storage, w);
          w = dir_[xParent].right;
        }
        SetRed(w, dir_[xParent].red);
        SetRed(xParent, false);
        SetRed(dir_[w].right, false);
        RotateLeft(storage, xParent);
        x = dir_[storage].child;
        break;
      }
    } else {
      std::uint32_t w = dir_[xParent].left;
      if (IsRed(w)) {
        SetRed(w, false);
        SetRed(xParent, true);
        RotateRight(storage, xParent);
        w = dir_[xParent].left;
      }
      if (!IsRed(dir_[w].right) && !IsRed(dir_[w].left)) {
        SetRed(w, true);
        x = xParent;
        xParent = dir_[x].parent;
      } else {
        if (!IsRed(dir_[w].left)) {
          SetRed(dir_[w].right, false);
          SetRed(w, true);
          RotateLeft(storage, w);
          w = dir_[xParent].left;
        }
        SetRed(w, dir_[xParent].red);
        SetRed(xParent, false);
        SetRed(dir_[w].left, false);
        RotateRight(storage, xParent);
        x = dir_[storage].child;
        break;
      }
    }
  }
  SetRed(x, false);
}

// Replaces a storage's tree, whatever its shape, by a balanced one in the
// directory's order: black down to the last level, which is red when it is
// not full.
void Document::Rebuild(std::uint32_t storage) {
  std::vector<std::uint32_t> nodes = Children(storage);
  std::stable_sort(nodes.begin(), nodes.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return CompareNames(dir_[a].name, dir_[b].name) < 0; });
  // levels is the smallest height that holds all nodes. Five nodes give 3 levels, so the two at
  // depth 2 become red and the rest black; seven fill 3 levels exactly and all stay black. Halving
  // the range fills every level but the last, so black counts agree on all paths.
  std::size_t levels = 0;
  while ((std::size_t{1} << levels) - 1 < nodes.size()) ++levels;
  const bool perfect = nodes.size() == (std::size_t{1} << levels) - 1;
  std::function<std::uint32_t(std::size_t, std::size_t, std::size_t, std::uint32_t)> build =
      [&](std::size_t lo, std::size_t hi, std::size_t depth, std::uint32_t parent) -> std::uint32_t {
    if (lo >= hi) return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t node = nodes[mid];
    dir_[node].parent = parent;
    dir_[node].red = !perfect && depth + 1 == levels;
    dir_[node].left = build(lo, mid, depth + 1, node);
    dir_[node].right = build(mid + 1, hi, depth + 1, node);
    Touch(node);
    return node;
  };
  dir_[storage].child = build(0, nodes.size(), 0, kNoStream);
  dir_[storage].treeSound = true;
  Touch(storage);
}

// Lists the tree in order, left subtree first, using its own stack so that a deep, unbalanced tree
// cannot exhaust the call stack.
std::vector<std::uint32_t> Document::Children(std::uint32_t storage) const {
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> stack;
  std::uint32_t at = dir_[storage].child;
  // The trees were checked for loops when the file was read.
  while (at != kNoStream || !stack.empty()) {
    while (at != kNoStream) {
      stack.push_back(at);
      at = dir_[at].left;
    }
    at = stack.back();
    stack.pop_back();
    out.push_back(at);
    at = dir_[at].right;
  }
  return out;
}

std::uint32_t Document::Find(std::uint32_t storage, std::u16string_view name) const {
  if (dir_[storage].treeSound) {
    std::uint32_t at = dir_[storage].child;
    while (at != kNoStream) {
      const int order = CompareNames(name, dir_[at].name);
      if (order == 0) return at;
      at = order < 0 ? dir_[at].left : dir_[at].right;
    }
    return kNoStream;
  }
  // Another writer may have ordered the tree by another rule.
  for (const std::uint32_t id : Children(storage))
    if (CompareNames(name, dir_[id].name) == 0) return id;
  return kNoStream;
}

}  // namespace zx::compound
