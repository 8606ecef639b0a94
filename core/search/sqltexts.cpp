#include "core/search/sqltexts.h"

std::string configurationQuery(std::string_view escapedCode)
{
    std::string sql = "SELECT ";
    for (const std::string_view field : kTitleFields)
        sql.append(field).append(field == kTitleFields.back() ? " " : ", ");
    sql += "FROM ensayos_configuracion "
           "WHERE codi_ensayo='";
    sql += escapedCode;
    sql += "' ";
    return sql;
}

std::string resultQuery(std::string_view escapedCode, std::string_view desdeDigits, std::string_view hastaDigits,
                        std::string_view orderBy)
{
    std::string sql = "SELECT ";
    for (const ColumnDefinition& column : kGridColumns)
        sql.append(column.field).append(&column == &kGridColumns.back() ? " " : ", ");
    sql += "FROM ensayos_ingresos i "
           "INNER JOIN prodvtas p ON i.codi_prod=p.codi_prod AND i.codi_form=p.codi_form "
           "WHERE codi_ensayo='";
    sql += escapedCode;
    sql += "' and fecha>='";
    sql += desdeDigits;
    sql += "' and fecha<='";
    sql += hastaDigits;
    sql += "' ";
    sql += "ORDER BY ";
    sql += orderBy;
    sql += " ";
    return sql;
}
