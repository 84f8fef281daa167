#pragma once
// Named style-sheet variables read from a JSON text ({"StylesheetVariables":
// {"name": "value", ...}}) and three services on them: substituting references
// (an '@' followed by a run of ASCII letters) in a sheet text, looking a variable
// up as text, and reading a variable as a colour (a Qt colour name, or "rgb(r, g,
// b)" / "rgba(r, g, b, a)").
//
// Unparseable JSON changes nothing; a reference to an unknown name becomes an
// empty text; an unusable colour value is reported through the trace and gives the
// invalid colour. GUI thread only.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

namespace VqQtComponents
{
    class StylesheetPreprocessor : public QObject
    {
        Q_OBJECT
    public:
        explicit StylesheetPreprocessor(QObject* parent = nullptr);

        void ClearVariables();
        //! Adds or replaces the variables the text names; others keep their values.
        void ReadVariables(const QString& json);
        //! The text with every "@name" replaced by the variable's value.
        QString ProcessStyleSheet(const QString& styleSheetText);
        //! The value, or empty for a name that is no variable.
        QString GetValueByName(const QString& name);
        //! The variable as a colour, made once and cached; the reference stays valid until
        //! the variables are read again or cleared.
        const QColor& GetColorByName(const QString& name);

    private:
        QHash<QString, QString> m_variables;
        QHash<QString, QColor> m_cachedColors;
    };
} // namespace VqQtComponents
