#pragma once

#include <cstdint>

// Error codes and message ids of the newer file database, its files and its
// tables. The texts come from the project's string table.

enum XiDbKFS2ErrorCode : int32_t {
    kKfs2ErrInUse = 111,     // the lock file is held by another opener
    kKfs2ErrRecord = 204,    // an insert or a schema finding
    kKfs2ErrFields = 206,    // more fields than a record type holds
    kKfs2ErrNoRecord = 209,  // the record of an update or delete
    kKfs2ErrAccess = 210,    // a file set that cannot be used
    kKfs2ErrFiles = 211,     // copying, deleting, renaming, closing files
    kKfs2ErrVersion = 212,   // the file set has another version
    kKfs2ErrTreeFile = 213,  // a tree file of another version
    kKfs2ErrKeyLength = 215, // a key longer than the engine packs
};

// The older kind's codes of a failed copy of a file set.
enum XiDbKFSErrorCode : int32_t {
    kKfsErrCopyDefinition = 201, // the ".def" file could not be copied
    kKfsErrCopyLater = 208,      // a later file; the copies made were removed
    kKfsErrNoLibrary = 209,      // the older engine's library cannot be loaded
};

enum XiDbKFS2MessageId : int32_t {
    kKfs2MsgNoCatalogue = 2025,      // no argument
    kKfs2MsgDeleteNotFound = 2030,   // no argument
    kKfs2MsgDeleteFailed = 2033,     // no argument
    kKfs2MsgInsertFailed = 2053,     // no argument
    kKfs2MsgListCloseFailed = 2099,  // no argument
    kKfs2MsgWrongTreeVersion = 2121, // file path
    kKfs2MsgSchema = 2131,           // no argument
    kKfs2MsgOtherDatabase = 2136,    // file path, stored name, defined name
    kKfs2MsgValueRefused = 2139,     // table, column, domain
    kKfs2MsgIndexTooLong = 2141,     // table, index
    kKfs2MsgKeyTooLong = 2142,       // table
    kKfs2MsgInUse = 2149,            // database name
    kKfs2MsgPathTooLong = 2178,      // base path
    kKfs2MsgFewerFields = 2197,      // table
    kKfs2MsgMoreFields = 2198,       // table
    kKfs2MsgFieldDiffers = 2199,     // table, field
    kKfs2MsgFewerKeys = 2200,        // table
    kKfs2MsgMoreKeys = 2201,         // table
    kKfs2MsgEngineClose = 2208,      // no argument
    kKfs2MsgDeleteFile = 2209,       // file path, error
    kKfs2MsgRenameFile = 2210,       // source file, destination file, error
    kKfs2MsgCopySource = 2211,       // source path, error
    kKfs2MsgCopyDestination = 2212,  // destination path, error
    kKfs2MsgCopyNoCause = 2213,      // source path, destination path
    kKfs2MsgTableClose = 2214,       // table name
    // Ids of this system's own; their default texts are in the table of
    // core/message_ids.cpp.
    // A file of a set is missing while others of the set are there: the
    // missing file's path. The set is left as it is, never completed.
    kKfs2MsgSetFileMissing = 9010,
    // A file of a new set or a working copy would go where something is
    // already (a file, a link): its path. Nothing is written through it.
    kKfs2MsgNameTaken = 9011,
    // A set could not be replaced, and is as it was: the set's base, the
    // file of the failed step, the system's reason.
    kKfs2MsgReplaceRefused = 9012,
    // A replacement stopped past its commit point: the set's base, the file
    // of the failed step, the system's reason. The next open finishes it.
    kKfs2MsgReplaceUnfinished = 9013,
    // The database is in use by another program that this machine sees:
    // the database's name, the program and its process number.
    kKfs2MsgInUseBy = 9014,
};
