#include "colour/color_quantizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <queue>
#include <stdexcept>

#include "colour/palette_mapper.h"

namespace tarvex {

namespace {

// Levels of the tree: 0 is the root, 8 the single colours. A key's top three bits choose the
// child at level 1 (the top bits of red, green and blue), the lowest three the leaf at level 8.
constexpr int Depth = 8;
// The tree is reduced greedily from the deepest level that has at most this many nodes; the levels
// below it, each holding very similar colours, are folded beforehand.
constexpr std::size_t DetailBudget = std::size_t{1} << 16;
// Rounds of moving each chosen colour to the mean of the colours nearest to it.
constexpr int RefinementRounds = 2;

constexpr std::array<std::uint32_t, 256> MakeSpread() {
  std::array<std::uint32_t, 256> spread{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    std::uint32_t s = 0;
    for (int bit = 0; bit < 8; ++bit) s |= ((v >> bit) & 1u) << (3 * bit);
    spread[v] = s;
  }
  return spread;
}
constexpr std::array<std::uint32_t, 256> Spread = MakeSpread();

std::uint32_t KeyOf(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (Spread[r] << 2) | (Spread[g] << 1) | Spread[b];
}

std::uint8_t Compact(std::uint32_t spreadBits) {
  std::uint32_t v = 0;
  for (int bit = 0; bit < 8; ++bit) v |= ((spreadBits >> (3 * bit)) & 1u) << bit;
  return static_cast<std::uint8_t>(v);
}

TRgb ColorOfKey(std::uint32_t key) {
  return {Compact(key >> 2), Compact(key >> 1), Compact(key)};
}

// Sorts 24-bit keys in two passes of 12 bits.
void RadixSort(std::vector<std::uint32_t>& keys) {
  constexpr std::size_t Buckets = 1u << 12;
  std::vector<std::uint32_t> scratch(keys.size());
  for (int shift = 0; shift < 24; shift += 12) {
    std::vector<std::size_t> start(Buckets + 1, 0);
    for (std::uint32_t k : keys) ++start[((k >> shift) & (Buckets - 1)) + 1];
    for (std::size_t i = 1; i <= Buckets; ++i) start[i] += start[i - 1];
    for (std::uint32_t k : keys) scratch[start[(k >> shift) & (Buckets - 1)]++] = k;
    keys.swap(scratch);
  }
}

struct TNode {
  std::uint64_t count = 0;
  std::uint64_t sum[3] = {0, 0, 0};
  std::uint64_t sumSquares = 0;
  std::uint32_t prefix = 0;
  std::int32_t parent = -1;
  std::int32_t firstChild = -1;
  std::uint8_t childCount = 0;
  std::uint8_t leafChildren = 0;
  bool leaf = false;
  double error = 0;  // squared error of the node as a leaf

  void Add(const TNode& other) {
    count += other.count;
    for (int c = 0; c < 3; ++c) sum[c] += other.sum[c];
    sumSquares += other.sumSquares;
  }
  double ErrorAsLeaf() const {
    double spread = static_cast<double>(sumSquares);
    for (int c = 0; c < 3; ++c) {
      const double s = static_cast<double>(sum[c]);
      spread -= s * s / static_cast<double>(count);
    }
    return std::max(spread, 0.0);
  }
  TRgb Mean() const {
    std::uint8_t channel[3];
    for (int c = 0; c < 3; ++c) {
      channel[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
    return {channel[0], channel[1], channel[2]};
  }
};

struct TFold {
  double costPerColor;
  std::int32_t node;
  bool operator>(const TFold& other) const {
    return costPerColor != other.costPerColor ? costPerColor > other.costPerColor
                                              : node > other.node;
  }
};

// A leaf's mean stands for its pixels, but the pixels are mapped to the nearest colour later, and
// near the border of a leaf that is often another leaf's. Each round moves every colour to the
// mean of the detail nodes nearest to it, which lowers the error of that mapping.
void Refine(std::span<const TNode> detail, std::vector<TRgb>& colors) {
  for (int round = 0; round < RefinementRounds; ++round) {
    TPalette palette;
    palette.fill(colors.front());
    std::copy(colors.begin(), colors.end(), palette.begin());
    TPaletteMapper mapper(palette);
    std::vector<TNode> members(colors.size());
    for (const TNode& node : detail) {
      const TRgb mean = node.Mean();
      const std::uint8_t nearest = mapper.NearestIndex(std::uint32_t{mean.red} << 16 |
                                                       std::uint32_t{mean.green} << 8 | mean.blue);
      members[nearest].Add(node);
    }
    for (std::size_t k = 0; k < colors.size(); ++k) {
      if (members[k].count > 0) colors[k] = members[k].Mean();
    }
  }
}

}  // namespace

TColorQuantizer::TColorQuantizer(std::size_t maxColors, int significantBits)
    : maxColors_(maxColors) {
  if (maxColors == 0) throw std::invalid_argument("a palette needs at least one colour");
  if (significantBits < 1 || significantBits > 8) {
    throw std::invalid_argument("significant bits must lie between 1 and 8");
  }
  const std::uint32_t dropped = (1u << (8 - significantBits)) - 1;
  channelMask_ = 0xFFu & ~dropped;
}

void TColorQuantizer::AddPixels(std::span<const std::uint32_t> pixels) {
  const std::uint32_t mask = channelMask_;
  for (std::uint32_t p : pixels) {
    keys_.push_back(KeyOf((p >> 16) & mask, (p >> 8) & mask, p & mask));
  }
}

std::vector<TRgb> TColorQuantizer::Colors() {
  std::vector<std::uint32_t> keys;
  keys.swap(keys_);
  if (keys.empty()) return {};
  RadixSort(keys);

  std::vector<std::uint32_t> distinct;
  std::vector<std::uint32_t> counts;
  // Nodes per level: a new distinct colour opens a new node on every level below the one where
  // its key first differs from the previous key.
  std::array<std::size_t, Depth + 1> levelNodes{};
  levelNodes.fill(1);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i] == keys[i - 1]) {
      ++counts.back();
      continue;
    }
    if (i > 0) {
      const int topBit = 31 - std::countl_zero(keys[i] ^ keys[i - 1]);
      for (int level = Depth - topBit / 3; level <= Depth; ++level) ++levelNodes[level];
    }
    distinct.push_back(keys[i]);
    counts.push_back(1);
  }
  keys.clear();
  keys.shrink_to_fit();

  std::vector<TRgb> colors;
  if (distinct.size() <= maxColors_) {
    for (std::uint32_t key : distinct) colors.push_back(ColorOfKey(key));
    return colors;
  }

  int detailLevel = Depth;
  while (levelNodes[detailLevel] > DetailBudget) --detailLevel;

  std::vector<TNode> nodes;
  nodes.reserve(levelNodes[detailLevel] * 2 + Depth);
  const int detailShift = 3 * (Depth - detailLevel);
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const std::uint32_t prefix = distinct[i] >> detailShift;
    if (nodes.empty() || nodes.back().prefix != prefix) {
      nodes.emplace_back();
      nodes.back().prefix = prefix;
      nodes.back().leaf = true;
    }
    const TRgb c = ColorOfKey(distinct[i]);
    const std::uint64_t n = counts[i];
    TNode& node = nodes.back();
    node.count += n;
    node.sum[0] += n * c.red;
    node.sum[1] += n * c.green;
    node.sum[2] += n * c.blue;
    node.sumSquares += n * (std::uint64_t{c.red} * c.red + std::uint64_t{c.green} * c.green +
                            std::uint64_t{c.blue} * c.blue);
  }
  for (TNode& node : nodes) node.error = node.ErrorAsLeaf();

  // The levels above, each a run of parents over the level below it.
  std::size_t levelStart = 0;
  std::size_t levelEnd = nodes.size();
  for (int level = detailLevel - 1; level >= 0; --level) {
    for (std::size_t i = levelStart; i < levelEnd; ++i) {
      const std::uint32_t prefix = nodes[i].prefix >> 3;
      if (nodes.size() == levelEnd || nodes.back().prefix != prefix) {
        TNode parent;
        parent.prefix = prefix;
        parent.firstChild = static_cast<std::int32_t>(i);
        nodes.push_back(parent);
      }
      TNode& parent = nodes.back();
      parent.Add(nodes[i]);
      ++parent.childCount;
      nodes[i].parent = static_cast<std::int32_t>(nodes.size() - 1);
    }
    levelStart = levelEnd;
    levelEnd = nodes.size();
  }

  std::priority_queue<TFold, std::vector<TFold>, std::greater<>> folds;
  auto offerFold = [&](std::int32_t index) {
    const TNode& node = nodes[static_cast<std::size_t>(index)];
    double cost = node.ErrorAsLeaf();
    for (int c = 0; c < node.childCount; ++c) {
      cost -= nodes[static_cast<std::size_t>(node.firstChild + c)].error;
    }
    folds.push({std::max(cost, 0.0) / std::max(1, node.childCount - 1), index});
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].leaf) {
      const std::int32_t parent = nodes[i].parent;
      if (parent >= 0 && ++nodes[static_cast<std::size_t>(parent)].leafChildren ==
                             nodes[static_cast<std::size_t>(parent)].childCount) {
        offerFold(parent);
      }
    }
  }
  std::size_t leaves = levelNodes[detailLevel];
  while (leaves > maxColors_ && !folds.empty()) {
    const TFold fold = folds.top();
    folds.pop();
    TNode& node = nodes[static_cast<std::size_t>(fold.node)];
    node.leaf = true;
    node.error = node.ErrorAsLeaf();
    leaves -= static_cast<std::size_t>(node.childCount - 1);
    if (node.parent >= 0) {
      TNode& parent = nodes[static_cast<std::size_t>(node.parent)];
      if (++parent.leafChildren == parent.childCount) offerFold(node.parent);
    }
  }

  // The leaves in octree order: a walk from the root that stops at every leaf.
  std::vector<std::int32_t> pending{static_cast<std::int32_t>(nodes.size() - 1)};
  while (!pending.empty()) {
    const TNode& node = nodes[static_cast<std::size_t>(pending.back())];
    pending.pop_back();
    if (node.leaf) {
      colors.push_back(node.Mean());
      continue;
    }
    for (int c = node.childCount - 1; c >= 0; --c) pending.push_back(node.firstChild + c);
  }
  Refine(std::span<const TNode>(nodes.data(), levelNodes[detailLevel]), colors);
  return colors;
}

}  // namespace tarvex
