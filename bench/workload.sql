-- One assay with @ROWS@ result entries, generated on the server from the sequence
-- engine. Deterministic: every value comes from a hash of the entry number.
-- The runner replaces @CODE@, @ROWS@ and @BASE@ (the first entry number) before loading.

INSERT IGNORE INTO prodvtas (codi_prod, codi_form, desc_prod)
SELECT CONCAT('P', LPAD(seq, 5, '0')), LPAD(seq MOD 7, 3, '0'),
       CONCAT(ELT(1 + seq MOD 8, 'Pintura látex', 'Esmalte sintético', 'Barniz marítimo', 'Antióxido',
                  'Impermeabilizante acrílico', 'Diluyente', 'Fondo sellador', 'Laca poliuretánica'),
              ' ', ELT(1 + (seq DIV 8) MOD 6, 'blanco', 'negro', 'gris perla', 'azul océano', 'verde inglés',
                       'marrón café'),
              ' ', seq)
FROM seq_0_to_4999;

REPLACE INTO ensayos_configuracion (codi_ensayo, desc_ensayo, desc_medicion_1, desc_medicion_2, desc_medicion_3,
    desc_medicion_4, desc_medicion_5, desc_medicion_6, desc_medicion_7, desc_medicion_8, desc_medicion_9)
VALUES ('@CODE@', 'Carrera de @ROWS@ ingresos', 'Viscosidad (KU)', 'pH', 'Densidad (g/cm³)', 'Brillo 60°',
        'Cubritivo', 'Secado al tacto', 'Adherencia', 'Dureza lápiz', 'Espesor (µm)');

DELETE FROM ensayos_ingresos WHERE codi_ensayo = '@CODE@';

-- h is a 32-bit hash of the entry; each measurement takes its own.
INSERT INTO ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form,
    medicion_1, medicion_2, medicion_3, medicion_4, medicion_5, medicion_6, medicion_7, medicion_8, medicion_9)
SELECT @BASE@ + seq,
       '2015-01-01' + INTERVAL (h MOD 3650) DAY,
       SEC_TO_TIME(h MOD 86400),
       ELT(1 + (h DIV 7) MOD 5, 'jperez', 'mgonzález', 'laboratorio', 'rfernández', 'ana.muñoz'),
       '@CODE@',
       CONCAT('P', LPAD(p, 5, '0')), LPAD(p MOD 7, 3, '0'),
       IF(m1 MOD 5 = 0, NULL, IF(m1 MOD 20011 = 3, 987654321.125, (CAST(m1 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m2 MOD 5 = 0, NULL, IF(m2 MOD 20011 = 3, 987654321.125, (CAST(m2 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m3 MOD 5 = 0, NULL, IF(m3 MOD 20011 = 3, 987654321.125, (CAST(m3 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m4 MOD 5 = 0, NULL, IF(m4 MOD 20011 = 3, 987654321.125, (CAST(m4 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m5 MOD 5 = 0, NULL, IF(m5 MOD 20011 = 3, 987654321.125, (CAST(m5 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m6 MOD 5 = 0, NULL, IF(m6 MOD 20011 = 3, 987654321.125, (CAST(m6 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m7 MOD 5 = 0, NULL, IF(m7 MOD 20011 = 3, 987654321.125, (CAST(m7 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m8 MOD 5 = 0, NULL, IF(m8 MOD 20011 = 3, 987654321.125, (CAST(m8 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000)),
       IF(m9 MOD 5 = 0, NULL, IF(m9 MOD 20011 = 3, 987654321.125, (CAST(m9 DIV 5 MOD 100000000 AS SIGNED) - 1000000) / 1000))
FROM (SELECT seq, h, h MOD 5000 AS p,
             CRC32(CONCAT(seq, 'a')) AS m1, CRC32(CONCAT(seq, 'b')) AS m2, CRC32(CONCAT(seq, 'c')) AS m3,
             CRC32(CONCAT(seq, 'd')) AS m4, CRC32(CONCAT(seq, 'e')) AS m5, CRC32(CONCAT(seq, 'f')) AS m6,
             CRC32(CONCAT(seq, 'g')) AS m7, CRC32(CONCAT(seq, 'h')) AS m8, CRC32(CONCAT(seq, 'i')) AS m9
      FROM (SELECT seq, CRC32(seq) AS h FROM seq_1_to_@ROWS@) s) g;
