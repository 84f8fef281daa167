#pragma once

// Opening addresses that come with shown data (help addresses, links in messages).

#include <QUrl>

namespace VqQtComponents
{
    //! Has the desktop open the address when it is a valid http or https address and returns whether
    //! it asked; any other scheme (a file, a custom handler) is refused, so shown data cannot have
    //! the desktop run a local program.
    bool OpenWebUrl(const QUrl& url);
} // namespace VqQtComponents
