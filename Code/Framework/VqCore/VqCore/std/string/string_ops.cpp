/*
 * Searches, compares and rewrites character runs given as a pointer and a length, on top of
 * std::char_traits. Nothing here allocates or keeps state: the caller owns the storage and must
 * have made room before a replacement. The searches return an index into text or npos, and the set
 * searches share one membership test. The replacements shift the tail and fill the hole in an
 * order that depends on whether the text grows, then write a new terminator.
 */
#include <VqCore/std/string/string_ops.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace VQStd::Internal
{
    namespace
    {
        template<class Element>
        using Traits = std::char_traits<Element>;

        // The set is searched by length, so a null element inside it counts as a member too.
        template<class Element>
        bool InSet(const Element* set, std::size_t count, Element value)
        {
            return Traits<Element>::find(set, count, value) != nullptr;
        }
    } // namespace

    template<class Element>
    auto StringOps<Element>::Find(const Element* text, size_type size, const Element* needle, size_type pos, size_type count) -> size_type
    {
        if (count == 0)
        {
            return pos <= size ? pos : npos;
        }
        // A count above size must stop here, because size - count below would wrap. A pos past the
        // last possible start gets through, but then the loop does not run.
        if (pos >= size || count > size)
        {
            return npos;
        }
        const Element* const last = text + (size - count); // last possible start
        const Element* cursor = text + pos;
        while (cursor <= last)
        {
            // The + 1 keeps last itself among the candidates. For "nan" in "banana" from 0, last
            // is index 3, so four elements are scanned for 'n'; index 2 is found and the full
            // compare confirms it.
            cursor = Traits<Element>::find(cursor, static_cast<size_type>(last - cursor) + 1, needle[0]);
            if (!cursor)
            {
                return npos;
            }
            if (Traits<Element>::compare(cursor, needle, count) == 0)
            {
                return static_cast<size_type>(cursor - text);
            }
            ++cursor;
        }
        return npos;
    }

    template<class Element>
    auto StringOps<Element>::RFind(const Element* text, size_type size, const Element* needle, size_type pos, size_type count) -> size_type
    {
        // Tested before the empty needle, so an empty needle in an empty text gives npos here,
        // while Find gives 0 for pos 0.
        if (size == 0)
        {
            return npos;
        }
        if (count == 0)
        {
            return std::min(pos, size);
        }
        if (count > size)
        {
            return npos;
        }
        // The test runs before the decrement, so index 0 is still tried and the unsigned counter
        // ends the loop without wrapping into it. For "an" in "banana" with pos npos, start begins
        // at 4 and the match is at 3.
        for (size_type start = std::min(pos, size - count) + 1; start-- > 0;)
        {
            if (text[start] == needle[0] && Traits<Element>::compare(text + start, needle, count) == 0)
            {
                return start;
            }
        }
        return npos;
    }

    template<class Element>
    auto StringOps<Element>::FindFirstOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count) -> size_type
    {
        if (count == 0)
        {
            return npos;
        }
        for (size_type i = pos; i < size; ++i)
        {
            if (InSet(set, count, text[i]))
            {
                return i;
            }
        }
        return npos;
    }

    template<class Element>
    auto StringOps<Element>::FindLastOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count) -> size_type
    {
        // An empty text must leave here, since size - 1 below would wrap.
        if (count == 0 || size == 0)
        {
            return npos;
        }
        for (size_type i = std::min(pos, size - 1) + 1; i-- > 0;)
        {
            if (InSet(set, count, text[i]))
            {
                return i;
            }
        }
        return npos;
    }

    template<class Element>
    auto StringOps<Element>::FindFirstNotOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count)
        -> size_type
    {
        if (size == 0)
        {
            return npos;
        }
        if (count == 0)
        {
            return pos;
        }
        for (size_type i = pos; i < size; ++i)
        {
            if (!InSet(set, count, text[i]))
            {
                return i;
            }
        }
        return npos;
    }

    template<class Element>
    auto StringOps<Element>::FindLastNotOf(const Element* text, size_type size, const Element* set, size_type pos, size_type count)
        -> size_type
    {
        if (size == 0)
        {
            return npos;
        }
        // A pos of npos or past the end is cut to the last index. With an empty set that element
        // already qualifies.
        const size_type start = std::min(pos, size - 1);
        if (count == 0)
        {
            return start;
        }
        for (size_type i = start + 1; i-- > 0;)
        {
            if (!InSet(set, count, text[i]))
            {
                return i;
            }
        }
        return npos;
    }

    template<class Element>
    int StringOps<Element>::Compare(const Element* left, size_type leftSize, const Element* right, size_type rightSize)
    {
        const size_type common = std::min(leftSize, rightSize);
        // With nothing in common the compare is skipped and the lengths decide. "ab" against "abc"
        // ties over two elements and gives -1.
        const int result = common ? Traits<Element>::compare(left, right, common) : 0;
        if (result != 0)
        {
            return result;
        }
        return leftSize < rightSize ? -1 : (leftSize > rightSize ? 1 : 0);
    }

    template<class Element>
    bool StringOps<Element>::Inside(const Element* text, size_type storageCount, const Element* source)
    {
        // The std::less family orders unrelated pointers too, which the built-in operators do not
        // guarantee; source may belong to another buffer.
        const std::less_equal<const Element*> lessEqual;
        return lessEqual(text, source) && std::less<const Element*>()(source, text + storageCount);
    }

    template<class Element>
    void StringOps<Element>::Replace(
        Element* text, size_type size, size_type pos, size_type removeCount, const Element* source, size_type sourceCount)
    {
        Element* const hole = text + pos;
        const Element* const tail = hole + removeCount;
        // Requires pos + removeCount <= size, otherwise the unsigned subtraction wraps and the
        // moves run far out of range.
        const size_type tailCount = size - pos - removeCount;
        if (sourceCount <= removeCount)
        {
            // The result is no longer than before: the source is read before the tail moves.
            if (sourceCount)
            {
                // This writes only within the removed range, so the tail is still intact for the
                // next step. It is a move because source may overlap the hole.
                Traits<Element>::move(hole, source, sourceCount);
            }
            if (tailCount && sourceCount != removeCount)
            {
                Traits<Element>::move(hole + sourceCount, tail, tailCount);
            }
        }
        else
        {
            if (tailCount)
            {
                // When growing, the tail must go first: the source is longer than the hole and
                // would overwrite the tail's start.
                Traits<Element>::move(hole + sourceCount, tail, tailCount);
            }
            const std::less<const Element*> less;
            if (!less(tail, source + sourceCount) || !Inside(text, size, source))
            {
                // The source lies before the old tail (or elsewhere) and was not moved.
                Traits<Element>::move(hole, source, sourceCount);
            }
            else if (!less(source, tail))
            {
                // The source lay in the tail, which has moved right by the growth.
                Traits<Element>::copy(hole, source + (sourceCount - removeCount), sourceCount);
            }
            else
            {
                // The source straddles the old tail's start: its head stayed, its rest moved.
                const size_type headCount = static_cast<size_type>(tail - source);
                // Take "abcdef" with pos 1, removeCount 1 and source "bcd" at index 1. The tail
                // "cdef" now starts at index 4 and headCount is 1, so "b" comes from its old place
                // and "cd" from the start of the moved tail, giving "abcdcdef".
                Traits<Element>::move(hole, source, headCount);
                Traits<Element>::copy(hole + headCount, hole + sourceCount, sourceCount - headCount);
            }
        }
        // The terminator goes one past the new length, so the storage needs that one extra
        // element.
        text[size - removeCount + sourceCount] = Element();
    }

    template<class Element>
    void StringOps<Element>::ReplaceFill(
        Element* text, size_type size, size_type pos, size_type removeCount, size_type fillCount, Element fill)
    {
        const size_type tailCount = size - pos - removeCount;
        if (tailCount && fillCount != removeCount)
        {
            // The tail moves before the fill so that a longer fill cannot overwrite it. Putting
            // three 'x' over the 'c' of "abcdef" moves "def" from index 3 to 5 and gives
            // "abxxxdef". The fill element is passed by value, so the move cannot change it.
            Traits<Element>::move(text + pos + fillCount, text + pos + removeCount, tailCount);
        }
        if (fillCount)
        {
            Traits<Element>::assign(text + pos, fillCount, fill);
        }
        text[size - removeCount + fillCount] = Element();
    }

    // These pair with the extern declarations in the header. The member bodies are visible only
    // here, so another element type would compile elsewhere but fail to link.
    template struct StringOps<char>;
    template struct StringOps<wchar_t>;
} // namespace VQStd::Internal
