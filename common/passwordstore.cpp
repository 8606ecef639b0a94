/*
 * Joins the parts, so ana, db and 3306 give ana@db:3306.
 */
#include "common/passwordstore.h"

std::string keyringEntryName(const ServerAccount& account)
{
    return account.user + "@" + account.address + ":" + std::to_string(account.port);
}
