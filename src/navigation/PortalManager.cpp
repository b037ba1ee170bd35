/*
 * Finds the shortest walk between two points when portals may link separate areas. GetPath builds
 * a PortalPath, whose constructor grows a tree of legs over the possible orders of portal groups
 * and then adds up lengths from the roots down; GetShortestPath follows the cheapest branch and
 * returns its legs as pairs of points. The static portals list, filled in Awake and pruned in
 * OnDestroy, feeds the search. Nodes read the route's end through the static PortalNode::path, so
 * it must be set while they are built.
 */
#include "src/navigation/PortalManager.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/nav/NavMesh.hpp"

namespace NavMeshExtension {

using eng::Vector3;

namespace {
// The result points into portals, so adding or erasing entries can leave it dangling. The null
// test on group keeps a null argument from matching an entry whose group has gone.
const PortalManager::Ends* EndsOf(const eng::Transform* group) {
    for (const auto& [g, ends] : PortalManager::portals)
        if (g.Get() == group && group) return &ends;
    return nullptr;
}
}  // namespace

void PortalManager::Awake() {
    instance = this;
    for (eng::Transform* group : transform()->Children()) {
        // The list is static and may already hold this group; a second entry would make the search
        // try its routes twice.
        if (EndsOf(group)) continue;
        Ends ends;
        for (eng::Transform* end : group->Children()) ends.emplace_back(end);
        portals.emplace_back(group, std::move(ends));
    }
}

// A manager already replaced by a later Awake changes nothing here, so the newer instance stays
// set.
void PortalManager::OnDestroy() {
    // The groups die with the manager's object; a later scene's manager starts afresh.
    if (instance.Get() == this || !instance) {
        instance.Reset();
        std::erase_if(portals, [this](const auto& entry) {
            return !entry.first || entry.first->IsChildOf(transform());
        });
    }
}

// Only the first two ends count. A position near the first gives the second, and any other
// position gives the first; for an unknown group or a missing end the input comes back unchanged.
Vector3 PortalManager::GetComplement(const eng::Transform* group, Vector3 end) {
    const Ends* ends = EndsOf(group);
    if (!ends || ends->size() < 2 || !(*ends)[0] || !(*ends)[1]) return end;
    Vector3 first = (*ends)[0]->GetPosition();
    return eng::Math::Approximately(first, end) ? (*ends)[1]->GetPosition() : first;
}

std::optional<float> PortalManager::CompletePathLength(Vector3 from, Vector3 to) {
    eng::NavMeshPath path;
    if (!eng::NavMesh::CalculatePath(from, to, eng::NavMesh::AllAreas, path)) return std::nullopt;
    // A partial path stops short of the goal, and its length would make an unreachable point look
    // near.
    if (path.status != eng::NavMeshPathStatus::PathComplete) return std::nullopt;
    return path.Length();
}

std::optional<Vector3> PortalManager::FindNearest(const eng::Transform* group, Vector3 pos) {
    const Ends* ends = EndsOf(group);
    if (!ends) return std::nullopt;
    std::optional<Vector3> best;
    float bestLength = std::numeric_limits<float>::infinity();
    for (const auto& end : *ends) {
        if (!end) continue;
        Vector3 at = end->GetPosition();
        auto length = CompletePathLength(pos, at);
        if (length && *length < bestLength) {
            bestLength = *length;
            best = at;
        }
    }
    return best;
}

// Each call builds the whole tree anew, and its size grows factorially: three groups, all
// reachable, give 3 + 6 + 6 = 15 portal nodes, each with a direct child, plus the direct root, so
// 31 nodes.
std::vector<Vector3> PortalManager::GetPath(Vector3 start, Vector3 target) {
    return PortalPath(start, target).GetShortestPath();
}

// --- the route tree ---

using PortalNode = PortalManager::PortalPath::PortalNode;

std::unique_ptr<PortalNode> PortalNode::Direct(Vector3 s) {
    auto node = std::make_unique<PortalNode>();
    node->start = s;
    // Without a complete path the target stays unset, and CalculateLength then leaves this leaf at
    // infinity.
    if (path && CompletePathLength(s, path->final)) node->target = path->final;
    return node;
}

std::unique_ptr<PortalNode> PortalNode::Portal(const eng::Transform* group, Vector3 s,
                                               const std::vector<const eng::Transform*>& usable) {
    auto node = std::make_unique<PortalNode>();
    node->start = s;
    node->target = FindNearest(group, s);
    if (!node->target) return node;
    Vector3 exit = GetComplement(group, *node->target);
    std::vector<const eng::Transform*> rest;
    // Leaving out the current group ends the recursion and lets a route use each group at most
    // once.
    for (const eng::Transform* g : usable)
        if (g != group) rest.push_back(g);
    node->childs.push_back(Direct(exit));
    for (const eng::Transform* g : rest) node->childs.push_back(Portal(g, exit, rest));
    return node;
}

// Lengths are running totals from the root: an entry leg of 4 and a final leg of 3 give the leaf
// 7, and the jump itself adds nothing. Infinity passes down, so a leg that fails rules out
// everything beneath it.
void PortalNode::CalculateLength(float parentLength) {
    length = std::numeric_limits<float>::infinity();
    if (target) {
        eng::NavMeshPath leg;
        if (eng::NavMesh::CalculatePath(start, *target, eng::NavMesh::AllAreas, leg))
            length = leg.Length() + parentLength;
    }
    for (auto& child : childs) child->CalculateLength(length);
}

const PortalNode* PortalNode::BestChild() const {
    const PortalNode* best = nullptr;
    float bestLength = std::numeric_limits<float>::infinity();
    for (const auto& child : childs) {
        float l = child->GetShortestLength();
        // Taking the first child unconditionally gives a non-null result even when every length is
        // infinite, which GetShortestLength relies on. Ties keep the earlier child, and Portal
        // adds the direct one first.
        if (!best || l < bestLength) {
            best = child.get();
            bestLength = l;
        }
    }
    return best;
}

float PortalNode::GetShortestLength() const {
    // Only leaves are compared, since a leaf's length already includes the legs above it.
    if (childs.empty()) return length;
    return BestChild()->GetShortestLength();
}

std::vector<Vector3> PortalNode::GetShortestPath() const {
    std::vector<Vector3> route;
    if (!target) return route;
    route.push_back(start);
    route.push_back(*target);
    if (const PortalNode* child = BestChild()) {
        auto rest = child->GetShortestPath();
        route.insert(route.end(), rest.begin(), rest.end());
    }
    return route;
}

PortalManager::PortalPath::PortalPath(Vector3 start, Vector3 target) : pos(start), final(target) {
    const PortalPath* previous = PortalNode::path;
    PortalNode::path = this;
    std::vector<const eng::Transform*> groups;
    for (const auto& [g, ends] : portals)
        if (g) groups.push_back(g.Get());
    // The direct root has to come first: when nothing reaches the target every root is infinite,
    // GetShortestPath keeps the first one, and its unset target yields an empty route rather than
    // one that ends at a portal.
    roots_.push_back(PortalNode::Direct(start));
    for (const eng::Transform* g : groups) roots_.push_back(PortalNode::Portal(g, start, groups));
    for (auto& root : roots_) root->CalculateLength(0);
    PortalNode::path = previous;
}

std::vector<Vector3> PortalManager::PortalPath::GetShortestPath() const {
    const PortalNode* best = nullptr;
    float bestLength = std::numeric_limits<float>::infinity();
    for (const auto& root : roots_) {
        float l = root->GetShortestLength();
        if (!best || l < bestLength) {
            best = root.get();
            bestLength = l;
        }
    }
    return best ? best->GetShortestPath() : std::vector<Vector3>{};
}

}  // namespace NavMeshExtension
