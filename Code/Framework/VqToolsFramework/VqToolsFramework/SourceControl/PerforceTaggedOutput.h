#pragma once
// Readers of the client's tagged output ("-ztag"): every field of a result is
// one line of three dots, a key and a value, and every result ends with an
// empty line. Both readers change the text they are given (the dots go, record
// ends become separator lines); they never fail, they return false when
// nothing was found. A key met twice in one result keeps its first value.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    using PerforceMap = VQStd::unordered_map<VQStd::string, VQStd::string>;
    using PerforceMapList = VQStd::vector<PerforceMap>;

    namespace PerforceTaggedOutput
    {
        //! One result: every line is cut at each character of the delimiters (a blank when null);
        //! the first piece is the key, the rest joined with nothing between them the value.
        bool ParseOutput(PerforceMap& record, VQStd::string& text, const char* delimiters = nullptr);

        //! Many results, each ended by an empty line; values keep single blanks between their words.
        //! A last result without its empty line is not returned.
        bool ParseDuplicateOutput(PerforceMapList& records, VQStd::string& text);

        //! Leading blanks, an optional sign, then digits up to the first other character; 0 without digits.
        //! Values beyond the 32-bit range are held at its ends.
        VQ::s32 ReadNumber(const VQStd::string& text);
    } // namespace PerforceTaggedOutput
} // namespace VqToolsFramework
