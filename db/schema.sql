-- FOR TEST AND DEMO SERVERS ONLY. It drops the "tarvo" database and recreates it
-- empty: every row in it is lost. On a laboratory's server that already holds the data,
-- db/grants.sql creates the program's read-only account and touches nothing else.
--
-- The "tarvo" database as the assay query tool reads it, and its read-only account.
-- Load it as an administrator after choosing the account's password, e.g.
--   SET @usuario_sistemas_password = '...';
--   SOURCE db/schema.sql
-- (scripts/db-start does this with a password of its own). No password lives here.

DROP DATABASE IF EXISTS tarvo;
CREATE DATABASE tarvo CHARACTER SET utf8mb4 COLLATE utf8mb4_spanish_ci;
USE tarvo;

-- codi_ensayo reaches the program padded with blanks and comes back that way in
-- its filters, so both codi_ensayo columns need a PAD SPACE collation
-- (utf8mb4_spanish_ci is one; a _nopad_ collation would find nothing).
CREATE TABLE ensayos_configuracion (
    codi_ensayo     CHAR(4)     COLLATE utf8mb4_spanish_ci NOT NULL,
    desc_ensayo     VARCHAR(60) NOT NULL,
    desc_medicion_1 VARCHAR(30) NULL,
    desc_medicion_2 VARCHAR(30) NULL,
    desc_medicion_3 VARCHAR(30) NULL,
    desc_medicion_4 VARCHAR(30) NULL,
    desc_medicion_5 VARCHAR(30) NULL,
    desc_medicion_6 VARCHAR(30) NULL,
    desc_medicion_7 VARCHAR(30) NULL,
    desc_medicion_8 VARCHAR(30) NULL,
    desc_medicion_9 VARCHAR(30) NULL,
    PRIMARY KEY (codi_ensayo),
    KEY by_description (desc_ensayo)
) ENGINE = InnoDB;

-- No column may share a name with the entries' unqualified columns of the result
-- query (n_ingreso, fecha, hora, usuario, codi_ensayo, medicion_n).
CREATE TABLE prodvtas (
    codi_prod VARCHAR(15) NOT NULL,
    codi_form CHAR(3)     NOT NULL,
    desc_prod VARCHAR(60) NOT NULL,
    PRIMARY KEY (codi_prod, codi_form)
) ENGINE = InnoDB;

CREATE TABLE ensayos_ingresos (
    n_ingreso   INT         NOT NULL,
    fecha       DATE        NOT NULL,
    hora        TIME        NOT NULL,
    usuario     VARCHAR(20) NOT NULL,
    codi_ensayo CHAR(4)     COLLATE utf8mb4_spanish_ci NOT NULL,
    codi_prod   VARCHAR(15) NOT NULL,
    codi_form   CHAR(3)     NOT NULL,
    medicion_1  DECIMAL(12,3) NULL,
    medicion_2  DECIMAL(12,3) NULL,
    medicion_3  DECIMAL(12,3) NULL,
    medicion_4  DECIMAL(12,3) NULL,
    medicion_5  DECIMAL(12,3) NULL,
    medicion_6  DECIMAL(12,3) NULL,
    medicion_7  DECIMAL(12,3) NULL,
    medicion_8  DECIMAL(12,3) NULL,
    medicion_9  DECIMAL(12,3) NULL,
    PRIMARY KEY (n_ingreso),
    KEY by_assay_and_date (codi_ensayo, fecha),
    KEY by_product (codi_prod, codi_form)
) ENGINE = InnoDB;

-- The program's account may read the three tables and nothing else.
EXECUTE IMMEDIATE CONCAT('CREATE OR REPLACE USER usuario_sistemas@''127.0.0.1'' IDENTIFIED BY ',
                         QUOTE(@usuario_sistemas_password));
EXECUTE IMMEDIATE CONCAT('CREATE OR REPLACE USER usuario_sistemas@''localhost'' IDENTIFIED BY ',
                         QUOTE(@usuario_sistemas_password));
GRANT SELECT ON tarvo.ensayos_configuracion TO usuario_sistemas@'127.0.0.1', usuario_sistemas@'localhost';
GRANT SELECT ON tarvo.ensayos_ingresos      TO usuario_sistemas@'127.0.0.1', usuario_sistemas@'localhost';
GRANT SELECT ON tarvo.prodvtas              TO usuario_sistemas@'127.0.0.1', usuario_sistemas@'localhost';
