#pragma once
// The container layer's containers. Interim form over the standard containers;
// the allocator-backed forms take their place under these names.

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace VQStd
{
    template<class T>
    using vector = std::vector<T>;
    template<class T>
    using list = std::list<T>;
    template<class K, class V, class H = std::hash<K>, class E = std::equal_to<K>>
    using unordered_map = std::unordered_map<K, V, H, E>;
    template<class K, class H = std::hash<K>, class E = std::equal_to<K>>
    using unordered_set = std::unordered_set<K, H, E>;
    template<class K, class V, class C = std::less<K>>
    using map = std::map<K, V, C>;
    template<class K, class C = std::less<K>>
    using set = std::set<K, C>;
    template<class T, std::size_t N>
    using array = std::array<T, N>;
    template<class Signature>
    using function = std::function<Signature>;
    template<class T>
    using shared_ptr = std::shared_ptr<T>;
    template<class T>
    using unique_ptr = std::unique_ptr<T>;
    template<class T>
    using optional = std::optional<T>;
    template<class... T>
    using variant = std::variant<T...>;
    using std::make_shared;
    using std::make_unique;
    using std::pair;
} // namespace VQStd
