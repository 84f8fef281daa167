#pragma once
// The warning shown before a push removes invalid slice references from slice
// files: that change cannot be undone, so the user confirms it, cancels, or
// asks for the details. Modal; runs on the UI thread.

class QWidget;

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        enum class InvalidSliceReferencesWarningResult
        {
            Confirm = 0,
            Cancel = 1,
            Details = 2,
        };

        //! Asks the user; any answer other than the three buttons (the box closed
        //! some other way) is reported as a warning and counts as cancel.
        InvalidSliceReferencesWarningResult DisplayInvalidSliceReferencesWarning(
            QWidget* parent, int numSliceFiles, int numInvalidReferences, bool showDetailsButton);
    } // namespace SliceUtilities
} // namespace VqToolsFramework
