/*
 * Keeps a registry tree in memory behind the handle-based Registry interface. The constructor
 * makes three root nodes held in roots_; each key below them is a Node owned by its parent's
 * children vector, and every node points to its root, so the root's read-only flag can be checked
 * from any depth. Opening or creating a key hands out a numbered handle that records the node and
 * the access granted. Every call resolves its key first against the predefined roots, then against
 * the handle table, all under one mutex.
 */
#include "machine/MemoryRegistry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace machine {

namespace {

// Only ASCII A to Z are folded, by adding 32, so "SOFTWARE" matches "software" but any other byte
// must match exactly. A length mismatch fails before any byte is compared.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// Path components between backslashes; empty components (doubled or trailing '\') are skipped.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string is valid but unspecified, so it is cleared before collecting the
            // next part.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// openKey refuses either of these rights when the key lies under a read-only root.
constexpr uint32_t kWriteRights = kKeySetValue | kKeyCreateSubKey;

bool isText(uint32_t type) { return type == kRegSz || type == kRegExpandSz; }

// Readers of text values rely on the terminator, so a caller that left it out gets one added.
std::vector<uint8_t> terminated(uint32_t type, std::vector<uint8_t> data) {
    // For example, a REG_SZ "ab" passed as 2 bytes is stored as 3 bytes, and empty text data
    // becomes a single zero.
    if (isText(type) && (data.empty() || data.back() != 0)) data.push_back(0);
    // Pads until the data ends in two zeros: "a\0" becomes "a\0\0", and empty data becomes two
    // zeros.
    if (type == kRegMultiSz) {
        while (data.size() < 2 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
            data.push_back(0);
    }
    return data;
}

}  // namespace

struct MemoryRegistry::Node {
    struct Value {
        std::string name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    std::string name;
    bool readOnly = false;  // meaningful on roots only
    // Set to itself for each root in the constructor and copied from the parent in createKey, so
    // it is never null.
    Node* root = nullptr;
    std::vector<std::unique_ptr<Node>> children;  // in creation order
    // Kept in insertion order; findValue searches them linearly by case-insensitive name.
    std::vector<Value> values;

    Value* findValue(const std::string& valueName) {
        for (auto& v : values)
            if (sameName(v.name, valueName)) return &v;
        return nullptr;
    }
};

// Root nodes have empty names and start writable until setReadOnly changes them.
MemoryRegistry::MemoryRegistry() {
    for (RegKey root : {kHKeyCurrentUser, kHKeyLocalMachine, kHKeyDynData}) {
        auto node = std::make_unique<Node>();
        node->root = node.get();
        roots_.emplace(root, std::move(node));
    }
}

MemoryRegistry::~MemoryRegistry() = default;

// Only the three predefined root values map to a node; any other key gives null.
MemoryRegistry::Node* MemoryRegistry::rootNode(RegKey root) const {
    const auto it = roots_.find(root);
    return it == roots_.end() ? nullptr : it->second.get();
}

// A predefined root always resolves with full access whatever its read-only flag. The flag is
// enforced by each operation through node->root instead.
bool MemoryRegistry::resolve(RegKey key, Handle& out) const {
    if (Node* node = rootNode(key)) {
        out = {node, kKeyAllAccess};
        return true;
    }
    const auto it = handles_.find(key);
    if (it == handles_.end()) return false;
    out = it->second;
    return true;
}

MemoryRegistry::Node* MemoryRegistry::findChild(const Node& node, const std::string& name) {
    for (const auto& child : node.children)
        if (sameName(child->name, name)) return child.get();
    return nullptr;
}

// Handles start at 0x1000 and step by 4, and a closed number is never handed out again, so a stale
// handle fails with invalid handle.
RegKey MemoryRegistry::addHandle(Node* node, uint32_t access) {
    const RegKey key = nextHandle_;
    nextHandle_ += 4;
    handles_.emplace(key, Handle{node, access});
    return key;
}

// The base handle's own access is not consulted here; only the root's read-only flag limits what
// is granted. The first missing path part fails with file-not-found, and no handle is made.
long MemoryRegistry::openKey(RegKey root, const std::string& path, uint32_t access, RegKey* out) {
    if (out == nullptr) return kErrorInvalidParameter;
    std::lock_guard lock(mutex_);
    Handle base{};
    if (!resolve(root, base)) return kErrorInvalidHandle;
    Node* node = base.node;
    for (const auto& part : splitPath(path)) {
        node = findChild(*node, part);
        if (node == nullptr) return kErrorFileNotFound;
    }
    const bool readOnly = node->root->readOnly;
    // Maximum-allowed replaces every other requested bit: a read-only root yields kKeyRead, any
    // other yields kKeyAllAccess. Otherwise the request is kept as given, so kKeyRead on a
    // read-only root is granted while kKeyWrite is refused.
    if (access & kMaximumAllowed) {
        access = readOnly ? kKeyRead : kKeyAllAccess;
    } else if (readOnly && (access & kWriteRights)) {
        return kErrorAccessDenied;
    }
    *out = addHandle(node, access);
    return kErrorSuccess;
}

// An empty path gives a new handle on the base node itself.
long MemoryRegistry::createKey(RegKey root, const std::string& path, RegKey* out) {
    if (out == nullptr) return kErrorInvalidParameter;
    std::lock_guard lock(mutex_);
    Handle base{};
    if (!resolve(root, base)) return kErrorInvalidHandle;
    Node* node = base.node;
    const auto parts = splitPath(path);
    // Check first, so that a refused create leaves no half-made path behind.
    Node* probe = node;
    bool exists = true;
    for (const auto& part : parts) {
        probe = findChild(*probe, part);
        if (probe == nullptr) {
            exists = false;
            break;
        }
    }
    // Reopening a path that already exists needs no create right, so createKey under a read-only
    // root succeeds when every part is there. In that case the handle gets kKeyRead.
    if (!exists && (node->root->readOnly || !(base.access & kKeyCreateSubKey)))
        return kErrorAccessDenied;
    // Each missing part is appended as a child, which keeps creation order for enumKey, and
    // inherits its parent's root.
    for (const auto& part : parts) {
        Node* child = findChild(*node, part);
        if (child == nullptr) {
            auto created = std::make_unique<Node>();
            created->name = part;
            created->root = node->root;
            child = created.get();
            node->children.push_back(std::move(created));
        }
        node = child;
    }
    *out = addHandle(node, node->root->readOnly ? kKeyRead : kKeyAllAccess);
    return kErrorSuccess;
}

long MemoryRegistry::closeKey(RegKey key) {
    std::lock_guard lock(mutex_);
    // Closing a predefined root succeeds and does nothing, since roots never enter handles_.
    if (rootNode(key) != nullptr) return kErrorSuccess;
    return handles_.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

long MemoryRegistry::queryValue(RegKey key, const std::string& name, uint32_t* type,
                                uint8_t* data, uint32_t* size) {
    // data without size is refused; type and size may each be null on their own.
    if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
    std::lock_guard lock(mutex_);
    Handle h{};
    if (!resolve(key, h)) return kErrorInvalidHandle;
    // A handle opened without the query right is refused even when the value exists.
    if (!(h.access & kKeyQueryValue)) return kErrorAccessDenied;
    const Node::Value* value = h.node->findValue(name);
    if (value == nullptr) return kErrorFileNotFound;
    if (type != nullptr) *type = value->type;
    const auto needed = static_cast<uint32_t>(value->data.size());
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return kErrorSuccess;
    }
    // For example, the value "ab\0" (3 bytes) with *size 2 sets *size to 3, returns more-data and
    // leaves data untouched.
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    if (needed > 0) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return kErrorSuccess;
}

long MemoryRegistry::setValue(RegKey key, const std::string& name, uint32_t type,
                              const uint8_t* data, uint32_t size) {
    // Null data with size 0 stores an empty value, which terminated then pads with zeros for text
    // types.
    if (data == nullptr && size > 0) return kErrorInvalidParameter;
    std::lock_guard lock(mutex_);
    Handle h{};
    if (!resolve(key, h)) return kErrorInvalidHandle;
    if (h.node->root->readOnly || !(h.access & kKeySetValue)) return kErrorAccessDenied;
    auto bytes = terminated(type, std::vector<uint8_t>(data, data + size));
    // Rewriting a name replaces its type and bytes in place, keeping its position and its first
    // spelling.
    if (Node::Value* existing = h.node->findValue(name)) {
        existing->type = type;
        existing->data = std::move(bytes);
    } else {
        h.node->values.push_back({name, type, std::move(bytes)});
    }
    return kErrorSuccess;
}

long MemoryRegistry::enumKey(RegKey key, uint32_t index, std::string* name) {
    if (name == nullptr) return kErrorInvalidParameter;
    std::lock_guard lock(mutex_);
    Handle h{};
    if (!resolve(key, h)) return kErrorInvalidHandle;
    if (!(h.access & kKeyEnumerateSubKeys)) return kErrorAccessDenied;
    // index counts children in creation order, so a key created between calls shifts nothing
    // before it.
    if (index >= h.node->children.size()) return kErrorNoMoreItems;
    *name = h.node->children[index]->name;
    return kErrorSuccess;
}

// Keys that are not roots are ignored. Handles already open lose write access at once, because
// setValue checks the flag on every call.
void MemoryRegistry::setReadOnly(RegKey root, bool readOnly) {
    std::lock_guard lock(mutex_);
    if (Node* node = rootNode(root)) node->readOnly = readOnly;
}

// Predefined roots are never counted, because they never enter handles_.
size_t MemoryRegistry::openHandleCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

}  // namespace machine
