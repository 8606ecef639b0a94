#include "sqltexts.h"

std::string configurationQuery(std::string_view escapedCode)
{
    std::string sql = "SELECT desc_medicion_1, desc_medicion_2, desc_medicion_3, desc_medicion_4, desc_medicion_5, "
                      "desc_medicion_6, desc_medicion_7, desc_medicion_8, desc_medicion_9 "
                      "FROM ensayos_configuracion "
                      "WHERE codi_ensayo='";
    sql += escapedCode;
    sql += "' ";
    return sql;
}

std::string resultQuery(std::string_view escapedCode, std::string_view desdeDigits, std::string_view hastaDigits,
                        std::string_view orderBy)
{
    std::string sql =
        "SELECT n_ingreso, fecha, hora, usuario, i.codi_prod, i.codi_form, p.desc_prod, medicion_1, medicion_2, "
        "medicion_3, medicion_4, medicion_5, medicion_6, medicion_7, medicion_8, medicion_9 "
        "FROM ensayos_ingresos i "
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
