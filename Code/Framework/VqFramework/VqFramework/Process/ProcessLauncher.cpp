/*
 * Turns launch parameters from one form into the other: a vector of arguments into one text, and a
 * text into arguments. The Linux launch splits the text form before building its argument vector,
 * while the watcher uses the joined text in its messages.
 */
#include <VqFramework/Process/ProcessLauncher.h>

namespace VqFramework::ProcessLauncher
{
    VQStd::string ProcessLaunchInfo::GetCommandLineParametersAsString() const
    {
        if (const auto* text = std::get_if<VQStd::string>(&m_commandlineParameters))
        {
            return *text;
        }
        VQStd::string joined;
        const auto& arguments = std::get<VQStd::vector<VQStd::string>>(m_commandlineParameters);
        for (std::size_t index = 0; index < arguments.size(); ++index)
        {
            if (index > 0)
            {
                joined.push_back(' ');
            }
            // Quotes are not put back: the arguments "a b" and "c" give a b c, which would split
            // into three.
            joined.append(arguments[index].data(), arguments[index].size());
        }
        return joined;
    }

    VQStd::vector<VQStd::string> SplitCommandLineParameters(VQStd::string_view parameters)
    {
        VQStd::vector<VQStd::string> arguments;
        VQStd::string current;
        bool quoted = false;
        // Quotes make an argument even of nothing: a last "" (an empty commit message) must not be dropped.
        bool hadQuotes = false;
        for (const char character : parameters)
        {
            if (character == '"')
            {
                // The quote itself is dropped, so --name="x y" becomes the single argument
                // --name=x y.
                quoted = !quoted;
                hadQuotes = true;
            }
            else if (character == ' ' && !quoted)
            {
                arguments.push_back(current);
                current.clear();
                hadQuotes = false;
            }
            else
            {
                current.push_back(character);
            }
        }
        // The last argument has no blank after it to end it. A trailing blank adds nothing: "a "
        // gives just a.
        if (!current.empty() || hadQuotes)
        {
            arguments.push_back(current);
        }
        return arguments;
    }
} // namespace VqFramework::ProcessLauncher

namespace VqFramework::ProcessUtils
{
    int ProcessCount(VQStd::string_view)
    {
        return 0;
    }
} // namespace VqFramework::ProcessUtils
