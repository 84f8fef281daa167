#pragma once
// The colour list behind every palette of the colour picker: colours in user
// order, kept free of near-duplicates by the try family of operations, with
// three external forms.
//
// - The palette file (".pal"), UTF-8 XML: a "palette" element holding one
//   "colors" element holding one "color" element per colour, whose attributes
//   "r", "g", "b" and "a" carry the components as decimal numbers. The reader is
//   lenient: it takes every "color" element anywhere in the document, reads a
//   missing or non-numeric attribute as 0 and takes values as they are (no
//   clamping, no duplicate check); only a document that is not well-formed XML
//   is refused, and then the palette is left as it was.
// - The clipboard and drag form: the same text under PaletteMimeType.
// - The data-stream form (a palette inside a QVariant): a 32-bit count, then
//   each colour's red, green, blue and alpha as stream floats.
//
// Two colours are close when no component differs by more than 0.001 (a NaN
// component is never close); every containment test and refusal uses that rule.
// A plain value type: copies share the list until one of them changes.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QMetaType>
#include <QString>
#include <QVector>

class QDataStream;
class QIODevice;
class QMimeData;

namespace VqQtComponents
{
    //! The MIME type of palettes on the clipboard and in drags.
    extern const char* const PaletteMimeType;

    class Palette
    {
    public:
        Palette() = default;
        //! The list as it is, near-duplicates included.
        explicit Palette(const QVector<VQ::Color>& colors);

        const QVector<VQ::Color>& colors() const;

        bool containsColor(const VQ::Color& color) const;
        //! The position of the first stored colour close to the argument; -1 when none is.
        int indexOfColor(const VQ::Color& color) const;
        //! Whether any colour of the range is close to a stored one; false for an empty range.
        bool containsAnyColor(const VQ::Color* first, const VQ::Color* last) const;
        bool containsAnyColor(const QVector<VQ::Color>& colors) const;

        //! Refused (false, no change) when a close colour is stored. index lies in 0..count.
        bool tryInsertColor(int index, const VQ::Color& color);
        bool tryAppendColor(const VQ::Color& color);
        //! The whole range or nothing: refused when any of its colours is close to a stored
        //! one. The range's colours are not checked against each other.
        bool tryInsertColors(int index, const VQ::Color* first, const VQ::Color* last);
        bool tryInsertColors(int index, const QVector<VQ::Color>& colors);
        bool tryAppendColors(const VQ::Color* first, const VQ::Color* last);
        bool tryAppendColors(const QVector<VQ::Color>& colors);
        //! Inserts the range with no test at all.
        void insertColorsIgnoringDuplicates(int index, const VQ::Color* first, const VQ::Color* last);
        //! Refused when any stored colour is close to the new one, the one at index included.
        bool trySetColor(int index, const VQ::Color& color);
        //! Removes count colours from index; refused unless 0 <= index < count of the palette
        //! and index + count <= count of the palette. A count of 0 succeeds and changes nothing.
        bool tryRemoveColors(int index, int count);

        //! True when no two stored colours are exactly equal.
        bool isValid() const;

        //! False when the file cannot be opened for writing.
        bool save(const QString& path) const;
        //! False, with nothing written, when the device is not open for writing.
        bool save(QIODevice* device) const;
        //! Replaces the mime data's palette data; always true.
        bool save(QMimeData* mimeData) const;

        //! False when the file cannot be opened, else as load(QIODevice*).
        bool load(const QString& path);
        //! Replaces the list with the device's palette file. False, with the list unchanged,
        //! when the device is not readable (a warning is logged) or its text is not
        //! well-formed XML; true otherwise, also when it holds no colour.
        bool load(QIODevice* device);
        //! False and no change without data of PaletteMimeType.
        bool load(const QMimeData* mimeData);

    private:
        QVector<VQ::Color> m_colors;
    };

    QDataStream& operator<<(QDataStream& out, const Palette& palette);
    //! Clears the palette; a stream that fails before the count is reached leaves it empty.
    QDataStream& operator>>(QDataStream& in, Palette& palette);
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::Palette)
