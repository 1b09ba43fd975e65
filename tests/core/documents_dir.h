/*
 * Sends the documents and resource directories to temporary folders while an object lives, calling
 * resetMyData() after both the switch and its undoing.
 */
#pragma once

#include <QTemporaryDir>

#include "core/files/directories.h"
#include "core/session/my_data.h"

namespace orvex::test {

// Points the documents and resource directories at fresh temporary folders for one test.
class DocumentsDir {
public:
    DocumentsDir() {
        qputenv("ORVEXQ7_DOCUMENTS_DIR", documents.path().toUtf8());
        previousResources = resourceDirectory();
        setResourceDirectory(resources.path());
        resetMyData();
    }
    ~DocumentsDir() {
        qunsetenv("ORVEXQ7_DOCUMENTS_DIR");
        setResourceDirectory(previousResources);
        resetMyData();
    }
    QString path(const QString& name) const { return documents.filePath(name); }
    QString resource(const QString& name) const { return resources.filePath(name); }

    // Both folders are deleted with these members, after the destructor body has run, so they
    // still exist while the directories are switched away.
    QTemporaryDir documents;
    QTemporaryDir resources;
    QString previousResources;
};

}  // namespace orvex::test
