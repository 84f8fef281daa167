#include <pxr/base/tf/token.h>

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace pxr
{
    namespace
    {
        struct Registry
        {
            std::mutex mutex;
            std::unordered_set<std::string> texts;
        };

        Registry& GetRegistry()
        {
            // Never destroyed: tokens held by static objects stay valid at exit.
            static Registry* registry = new Registry;
            return *registry;
        }

        const std::string* Intern(const std::string& s)
        {
            if (s.empty())
            {
                return nullptr;
            }
            // The same few names are made into tokens over and over (property
            // and prim names while a stage is built): a small table per thread
            // answers them without the registry's lock.
            constexpr std::size_t Recent = 512;
            thread_local std::array<const std::string*, Recent> recent{};
            const std::string*& slot = recent[std::hash<std::string>()(s) % Recent];
            if (slot != nullptr && *slot == s)
            {
                return slot;
            }
            Registry& r = GetRegistry();
            std::lock_guard lock(r.mutex);
            // Elements of an unordered_set never move, so the address is stable.
            slot = &*r.texts.insert(s).first;
            return slot;
        }
    } // namespace

    TfToken::TfToken(const std::string& s)
        : _rep(Intern(s))
    {
    }

    TfToken::TfToken(const char* s)
        : _rep(s ? Intern(std::string(s)) : nullptr)
    {
    }

    const std::string& TfToken::GetString() const
    {
        static const std::string empty;
        return _rep ? *_rep : empty;
    }
} // namespace pxr
