#include <pxr/base/tf/token.h>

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
            Registry& r = GetRegistry();
            std::lock_guard lock(r.mutex);
            // Elements of an unordered_set never move, so the address is stable.
            return &*r.texts.insert(s).first;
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
