-- Demonstration data: reference rows and servants with valid CPFs. Names are in capitals
-- without accents, as the HR office keeps them: the searches upper-case only a-z of what is
-- typed and compare letter case exactly.

insert into secretaria (nome, data, hora) values
  ('SECRETARIA MUNICIPAL DE ADMINISTRACAO', current_date, localtime),
  ('SECRETARIA MUNICIPAL DE EDUCACAO', current_date, localtime),
  ('SECRETARIA MUNICIPAL DE SAUDE', current_date, localtime),
  ('SECRETARIA MUNICIPAL DE FINANCAS', current_date, localtime),
  ('SECRETARIA MUNICIPAL DE OBRAS E URBANISMO', current_date, localtime),
  ('SECRETARIA MUNICIPAL DE ASSISTENCIA SOCIAL', current_date, localtime);

insert into setor (nome, data, hora) values
  ('RECURSOS HUMANOS', current_date, localtime),
  ('PROTOCOLO', current_date, localtime),
  ('CONTABILIDADE', current_date, localtime),
  ('TESOURARIA', current_date, localtime),
  ('ALMOXARIFADO', current_date, localtime),
  ('TECNOLOGIA DA INFORMACAO', current_date, localtime),
  ('UNIDADE BASICA DE SAUDE CENTRO', current_date, localtime),
  ('ESCOLA MUNICIPAL MONTEIRO LOBATO', current_date, localtime);

insert into cargo (nome, data, hora) values
  ('AUXILIAR ADMINISTRATIVO', current_date, localtime),
  ('ASSISTENTE ADMINISTRATIVO', current_date, localtime),
  ('AGENTE COMUNITARIO DE SAUDE', current_date, localtime),
  ('PROFESSOR DE EDUCACAO BASICA', current_date, localtime),
  ('ENFERMEIRO', current_date, localtime),
  ('MOTORISTA', current_date, localtime),
  ('CONTADOR', current_date, localtime),
  ('TECNICO EM INFORMATICA', current_date, localtime),
  ('SECRETARIO MUNICIPAL', current_date, localtime),
  ('VIGIA', current_date, localtime);

insert into tipo_docs (nome, data, hora) values
  ('RG', current_date, localtime), ('CPF', current_date, localtime), ('CTPS', current_date, localtime),
  ('TITULO DE ELEITOR', current_date, localtime), ('COMPROVANTE DE RESIDENCIA', current_date, localtime),
  ('CERTIDAO DE NASCIMENTO', current_date, localtime), ('CERTIDAO DE CASAMENTO', current_date, localtime),
  ('DIPLOMA', current_date, localtime), ('PORTARIA DE NOMEACAO', current_date, localtime),
  ('CONTRATO DE TRABALHO', current_date, localtime), ('PIS/PASEP', current_date, localtime);

insert into servidores (idcargo, idsetor, idsecr, idsecr_atuacao, nome, apelido, rgie, cnpjcpf, ctps,
  titulo_elei, zona_vota, "seção_vota", conta_agencia, conta_numero, banco, salario, datanasc,
  dataadmissao, adportaria, adcontrato, admatricula, cep, endereco, numero, bairro, cidade, uf,
  fone1, email1, inativo, data_cad, estadocivil, dth_alter, efetivo_simnao, pispasep, idtipo_servidor)
select c.codigo, st.codigo, se.codigo, sa.codigo, v.nome, rtrim(left(v.nome, 15)), v.rg, v.cpf, v.ctps,
  v.titulo, v.zona, v.secao, v.agencia, v.conta, v.banco, v.salario, v.nasc, v.adm, v.portaria,
  v.contrato, v.matricula, v.cep, v.rua, v.numero, v.bairro, 'Vila Serena', 'MG', v.fone, v.email, 0,
  current_date, v.civil, localtimestamp(0), v.efetivo, v.pis, nullif(v.tipo, '')
from (values
  (1, 'RAIMUNDA GOMES NUNES', 'MG-12.823.541', '865.635.515-56', '1326869/0053', '8514 8216 1296', '198', '0170', '9477-9', '48725-8', 'Banco do Brasil', 1850.00, date '2001-01-03', timestamp '2021-09-04', '054/2021', null, '2377', '37371-378', 'Rua Sete de Setembro', '744', 'Nova Esperança', '(35) 99547-3122', 'raimunda.nunes@email.com.br', 'Viúvo(a)', 'S', '186.43896.61-2', '1'),
  (2, 'SEBASTIAO CARVALHO OLIVEIRA', 'MG-18.627.684', '751.402.614-21', '1282389/0091', '2451 5268 2372', '255', '0114', '2091-4', '25948-7', 'Banco do Brasil', 4200.50, date '1965-07-14', timestamp '1997-04-03', null, 'CT-374/1997', '3117', '37144-639', 'Rua Tiradentes', '449', 'Boa Vista', '(35) 98536-1825', 'sebastiao.oliveira@email.com.br', 'Casado(a)', 'N', '125.50893.90-4', '2'),
  (3, 'JOAO MAGALHAES PEREIRA', 'MG-18.877.310', '478.245.040-00', '1257465/0012', '9284 4104 9425', '221', '0126', '8324-1', '96287-6', 'Itaú', 5600.50, date '1974-11-21', timestamp '2013-01-19', null, 'CT-804/2013', '4525', '37335-450', 'Rua Tiradentes', '573', 'Vila Nova', '(35) 98711-1891', 'joao.pereira@email.com.br', 'Casado(a)', 'N', '101.19269.90-4', '2'),
  (4, 'JOAO ALMEIDA OLIVEIRA', 'MG-16.267.156', '168.493.407-94', '4109691/0030', '5407 8304 1059', '167', '0187', '6389-8', '52406-3', 'Banco do Brasil', 3400.00, date '1995-03-10', timestamp '2008-03-18', '183/2008', null, '3997', '37101-443', 'Rua Dom Pedro II', '344', 'Alto da Serra', '(35) 98571-9237', 'joao.oliveira@email.com.br', 'Casado(a)', 'S', '131.76156.10-1', ''),
  (5, 'JESSICA RIBEIRO ALVES', 'MG-14.936.191', '269.060.443-46', '2417384/0084', '9670 3543 7381', '295', '0167', '9096-2', '47247-9', 'Caixa Econômica Federal', 1412.50, date '1997-10-21', timestamp '2001-06-04', null, 'CT-851/2001', '9282', '37242-636', 'Rua Sete de Setembro', '2393', 'Santa Luzia', '(35) 98174-1510', 'jessica.alves@email.com.br', 'Solteiro(a)', 'N', '117.93508.56-1', '3'),
  (6, 'ANTONIO MAGALHAES SOUZA', 'MG-16.955.562', '800.837.407-16', '2176276/0074', '9768 2506 9617', '116', '0382', '8763-4', '19758-4', 'Caixa Econômica Federal', 2750.00, date '1999-04-16', timestamp '2016-09-14', '236/2016', null, '9092', '37965-491', 'Avenida Getúlio Vargas', '1963', 'Nova Esperança', '(35) 99570-1765', 'antonio.souza@email.com.br', 'União Estável', 'S', '180.94248.35-1', ''),
  (7, 'OTAVIO FREITAS ANDRADE', 'MG-19.250.439', '449.920.707-01', '5509258/0096', '2630 4566 9021', '174', '0363', '9462-4', '70904-7', 'Itaú', 1850.00, date '1979-04-26', timestamp '2000-12-25', '160/2000', null, '2406', '37584-117', 'Travessa São Benedito', '1880', 'São José', '(35) 99679-9300', 'otavio.andrade@email.com.br', 'Viúvo(a)', 'S', '134.60704.36-3', '1'),
  (8, 'VITORIA BARBOSA ARAUJO', 'MG-11.695.192', '284.529.841-20', '7126846/0039', '9157 8964 7456', '106', '0082', '1058-7', '99337-7', 'Itaú', 3400.00, date '1991-06-24', timestamp '2009-05-20', '214/2009', null, '6635', '37485-423', 'Avenida Getúlio Vargas', '1358', 'Centro', '(35) 98664-6542', 'vitoria.araujo@email.com.br', 'Viúvo(a)', 'S', '115.35656.11-4', '1'),
  (9, 'SEBASTIAO MARQUES COSTA', 'MG-14.481.166', '669.156.404-95', '2706408/0016', '5679 3439 5084', '348', '0137', '8147-8', '51366-3', 'Bradesco', 5600.00, date '1981-03-16', timestamp '2008-01-22', '205/2008', null, '9998', '37308-836', 'Avenida Getúlio Vargas', '203', 'Vila Nova', '(35) 98923-3270', 'sebastiao.costa@email.com.br', 'Divorciado(a)', 'S', '162.16419.80-2', ''),
  (10, 'JULIANA NASCIMENTO RAMOS', 'MG-12.583.524', '544.446.347-40', '7616393/0025', '3741 3648 2231', '153', '0257', '9144-8', '38839-7', 'Bradesco', 8900.50, date '1997-08-03', timestamp '2021-02-09', '072/2021', null, '9974', '37297-349', 'Avenida Getúlio Vargas', '716', 'Jardim América', '(35) 99138-2492', 'juliana.ramos@email.com.br', 'Divorciado(a)', 'S', '130.58274.43-9', '1'),
  (11, 'JOAO BARBOSA MAGALHAES', 'MG-13.120.867', '666.836.450-00', '9357501/0045', '6900 3062 9247', '235', '0323', '4538-1', '45523-3', 'Itaú', 5600.50, date '1988-05-23', timestamp '2007-11-12', '222/2007', null, '6112', '37969-933', 'Rua Sete de Setembro', '522', 'Centro', '(35) 98870-8754', 'joao.magalhaes@email.com.br', 'União Estável', 'S', '162.10023.19-6', ''),
  (12, 'ADRIANA COSTA PEREIRA', 'MG-18.975.579', '731.322.817-19', '2426120/0080', '1647 1022 3058', '159', '0292', '1615-4', '26772-4', 'Santander', 5600.00, date '1991-01-07', timestamp '2019-05-05', null, 'CT-201/2019', '2152', '37407-637', 'Rua Tiradentes', '1590', 'Nova Esperança', '(35) 98457-1018', 'adriana.pereira@email.com.br', 'Solteiro(a)', 'N', '168.49520.68-4', '1'),
  (13, 'PATRICIA NUNES RAMOS', 'MG-15.760.959', '378.383.064-85', '1927926/0012', '4180 9164 7881', '120', '0132', '4732-6', '58525-3', 'Itaú', 1412.50, date '1965-03-15', timestamp '2007-09-09', '216/2007', null, '6936', '37798-505', 'Rua Tiradentes', '28', 'Nova Esperança', '(35) 99513-9271', 'patricia.ramos@email.com.br', 'Solteiro(a)', 'S', '126.74971.35-4', ''),
  (14, 'JESSICA FERNANDES MARQUES', 'MG-13.336.576', '344.197.923-02', '9137834/0063', '1924 3398 7446', '113', '0110', '1387-9', '28600-6', 'Banco do Brasil', 1412.00, date '1982-11-13', timestamp '2002-03-03', '202/2002', null, '8366', '37829-421', 'Avenida Getúlio Vargas', '326', 'Boa Vista', '(35) 98674-4124', 'jessica.marques@email.com.br', 'Casado(a)', 'S', '183.78786.69-0', '1'),
  (15, 'RAFAEL ALMEIDA SILVA', 'MG-14.780.842', '655.721.014-94', '2354977/0054', '7884 3026 4398', '197', '0183', '6057-6', '21502-0', 'Itaú', 2750.50, date '1991-10-06', timestamp '2003-05-01', '278/2003', null, '8312', '37297-431', 'Avenida Brasil', '1944', 'Centro', '(35) 99293-7730', 'rafael.silva@email.com.br', 'Casado(a)', 'S', '180.63054.15-6', ''),
  (16, 'BENEDITA ANDRADE MAGALHAES', 'MG-10.575.164', '043.195.545-07', '1731244/0043', '6185 5515 5872', '100', '0370', '2070-0', '40653-1', 'Itaú', 8900.50, date '1980-03-23', timestamp '2022-09-20', null, 'CT-908/2022', '5113', '37540-934', 'Rua das Flores', '544', 'Alto da Serra', '(35) 98374-1142', 'benedita.magalhaes@email.com.br', 'Divorciado(a)', 'N', '188.29833.87-3', '3'),
  (17, 'JOAO FREITAS BRANDAO', 'MG-15.981.427', '759.183.623-47', '7841023/0018', '1554 8892 9922', '183', '0083', '7988-1', '19458-4', 'Santander', 1850.00, date '1985-07-13', timestamp '2007-02-16', null, 'CT-198/2007', '7898', '37610-826', 'Rua das Flores', '710', 'Santa Luzia', '(35) 98272-7829', 'joao.brandao@email.com.br', 'Viúvo(a)', 'N', '179.98356.40-8', '2'),
  (18, 'JOAO MARTINS RODRIGUES', 'MG-11.898.961', '444.945.443-02', '8371871/0041', '4043 5019 4858', '139', '0145', '4084-5', '18494-6', 'Bradesco', 2750.00, date '1973-08-06', timestamp '1998-06-20', '052/1998', null, '8600', '37137-204', 'Rua Sete de Setembro', '1945', 'Santa Luzia', '(35) 99721-8344', 'joao.rodrigues@email.com.br', 'Divorciado(a)', 'S', '105.48492.39-1', '1'),
  (19, 'ANA MAGALHAES GOMES', 'MG-10.294.714', '931.582.794-52', '1106359/0023', '6729 4565 1613', '194', '0175', '3316-0', '36735-4', 'Banco do Brasil', 2750.00, date '1994-02-12', timestamp '2014-01-03', '168/2014', null, '7700', '37794-480', 'Rua Quinze de Novembro', '1279', 'São José', '(35) 98416-1515', 'ana.gomes@email.com.br', 'Viúvo(a)', 'S', '170.73374.18-6', ''),
  (20, 'LUCAS SOARES NASCIMENTO', 'MG-11.914.504', '828.126.464-03', '6160600/0063', '1841 6117 6852', '206', '0214', '1298-5', '94473-3', 'Itaú', 5600.00, date '1998-06-16', timestamp '1998-02-28', '004/1998', null, '8113', '37260-533', 'Avenida Getúlio Vargas', '371', 'Vila Nova', '(35) 99183-6975', 'lucas.nascimento@email.com.br', 'Viúvo(a)', 'S', '198.31305.26-0', ''),
  (21, 'LETICIA CARDOSO BARBOSA', 'MG-10.664.245', '619.958.225-07', '5752901/0030', '9538 3814 2099', '127', '0197', '9036-3', '49533-2', 'Banco do Brasil', 8900.50, date '1965-03-04', timestamp '2018-06-24', '028/2018', null, '7355', '37188-829', 'Rua Quinze de Novembro', '910', 'Vila Nova', '(35) 99258-4213', 'leticia.barbosa@email.com.br', 'Viúvo(a)', 'S', '123.84111.37-0', ''),
  (22, 'LUIZ ARAUJO SANTOS', 'MG-16.630.260', '651.233.080-32', '6439220/0025', '7387 8466 6017', '266', '0216', '6049-9', '42670-6', 'Itaú', 4200.50, date '1973-09-12', timestamp '1999-12-18', '258/1999', null, '8181', '37283-123', 'Rua Sete de Setembro', '2005', 'Alto da Serra', '(35) 98481-8320', 'luiz.santos@email.com.br', 'União Estável', 'S', '199.70068.32-7', ''),
  (23, 'ROGERIO FERREIRA SOARES', 'MG-16.209.168', '256.517.880-85', '1682021/0091', '3134 2347 6140', '299', '0369', '9380-1', '17112-8', 'Itaú', 2300.00, date '1993-06-06', timestamp '2006-04-18', null, 'CT-977/2006', '2087', '37728-849', 'Avenida Getúlio Vargas', '794', 'Boa Vista', '(35) 99813-9058', 'rogerio.soares@email.com.br', 'Divorciado(a)', 'N', '121.99932.38-1', '3'),
  (24, 'JULIANA ALMEIDA MARTINS', 'MG-15.725.874', '425.947.248-82', '9054868/0036', '5306 9290 4889', '181', '0191', '1603-3', '33867-6', 'Caixa Econômica Federal', 3400.50, date '1975-07-24', timestamp '2020-04-07', null, 'CT-485/2020', '3764', '37911-903', 'Travessa São Benedito', '472', 'Centro', '(35) 99303-6894', 'juliana.martins@email.com.br', 'Viúvo(a)', 'N', '171.78347.84-1', '2'),
  (25, 'ADRIANA SANTOS SANTOS', 'MG-14.648.744', '654.659.255-07', '2365422/0066', '4769 3895 1791', '175', '0265', '5155-4', '93786-9', 'Bradesco', 1412.00, date '1977-08-09', timestamp '2001-12-20', '114/2001', null, '3447', '37397-730', 'Rua Dom Pedro II', '1711', 'Jardim América', '(35) 99834-1782', 'adriana.santos@email.com.br', 'Casado(a)', 'S', '162.39787.88-0', ''),
  (26, 'ADRIANA ANDRADE FERREIRA', 'MG-10.155.102', '954.185.836-89', '6052542/0085', '3190 4345 7000', '259', '0244', '3598-2', '11849-3', 'Caixa Econômica Federal', 8900.00, date '1974-02-08', timestamp '2010-04-11', '033/2010', null, '3370', '37992-781', 'Travessa São Benedito', '1647', 'Nova Esperança', '(35) 99980-1188', 'adriana.ferreira@email.com.br', 'Solteiro(a)', 'S', '182.83705.54-9', ''),
  (27, 'SIMONE SILVA CARDOSO', 'MG-19.554.716', '873.200.080-41', '7811360/0033', '4893 3608 1956', '333', '0399', '2718-0', '90299-8', 'Caixa Econômica Federal', 2300.50, date '2001-06-26', timestamp '2015-02-27', null, 'CT-304/2015', '9491', '37722-758', 'Rua Dom Pedro II', '716', 'Nova Esperança', '(35) 98130-5919', 'simone.cardoso@email.com.br', 'Solteiro(a)', 'N', '192.72642.78-0', '1'),
  (28, 'FERNANDA MARTINS CARDOSO', 'MG-16.964.547', '717.231.430-14', '3068069/0052', '5313 1860 5357', '262', '0284', '8144-8', '44772-4', 'Caixa Econômica Federal', 1850.00, date '1971-07-26', timestamp '2015-06-03', null, 'CT-273/2015', '5265', '37341-961', 'Rua Tiradentes', '653', 'Jardim América', '(35) 98393-7368', 'fernanda.cardoso@email.com.br', 'Divorciado(a)', 'N', '176.41348.58-8', '2'),
  (29, 'AMANDA NUNES FERREIRA', 'MG-17.583.959', '800.639.436-97', '2305306/0082', '3810 3369 1539', '106', '0058', '2747-9', '31208-5', 'Caixa Econômica Federal', 1412.00, date '1970-03-05', timestamp '1995-03-19', '022/1995', null, '3267', '37809-758', 'Rua Sete de Setembro', '278', 'Centro', '(35) 98134-6954', 'amanda.ferreira@email.com.br', 'Casado(a)', 'S', '168.97053.18-6', '1'),
  (30, 'SIMONE CARDOSO NASCIMENTO', 'MG-11.352.310', '310.014.712-02', '2641848/0092', '4358 5824 6228', '186', '0217', '5278-0', '55993-4', 'Bradesco', 1412.50, date '1969-09-18', timestamp '1999-01-01', null, 'CT-428/1999', '9253', '37587-971', 'Travessa São Benedito', '127', 'Vila Nova', '(35) 98063-8150', 'simone.nascimento@email.com.br', 'União Estável', 'N', '198.22884.54-7', '3'),
  (31, 'CARLOS ARAUJO LIMA', 'MG-10.650.679', '319.426.083-90', '5837452/0016', '1071 6698 9041', '124', '0252', '4023-7', '87667-5', 'Santander', 3400.00, date '1987-04-27', timestamp '2022-04-01', '146/2022', null, '4517', '37816-337', 'Rua das Flores', '680', 'São José', '(35) 99922-2325', 'carlos.lima@email.com.br', 'Viúvo(a)', 'S', '189.83564.23-5', '1'),
  (32, 'EDUARDO GONCALVES LOPES', 'MG-15.197.510', '616.053.446-72', '9408575/0031', '7214 4826 8551', '132', '0273', '1555-5', '86228-5', 'Santander', 2300.50, date '1997-06-09', timestamp '2012-07-27', '284/2012', null, '6297', '37273-574', 'Rua das Flores', '1054', 'Santa Luzia', '(35) 98258-6473', 'eduardo.lopes@email.com.br', 'Viúvo(a)', 'S', '182.41187.74-3', '1'),
  (33, 'ADRIANA FREITAS ARAUJO', 'MG-14.408.872', '922.359.852-46', '4962997/0051', '4101 5238 2667', '142', '0337', '2665-3', '60362-2', 'Caixa Econômica Federal', 3400.50, date '1986-09-05', timestamp '2012-03-17', null, 'CT-545/2012', '5486', '37300-211', 'Avenida Getúlio Vargas', '1151', 'Santa Luzia', '(35) 99812-7362', 'adriana.araujo@email.com.br', 'Viúvo(a)', 'N', '104.11653.61-6', '1'),
  (34, 'CAMILA RIBEIRO SILVA', 'MG-13.612.747', '470.249.603-45', '8214678/0099', '7900 4744 4745', '273', '0093', '3035-7', '66692-5', 'Bradesco', 1850.50, date '1969-03-05', timestamp '2010-10-24', '125/2010', null, '7555', '37830-829', 'Rua Quinze de Novembro', '1025', 'Vila Nova', '(35) 98988-8457', 'camila.silva@email.com.br', 'Solteiro(a)', 'S', '179.63653.76-2', '1'),
  (35, 'RAIMUNDA ARAUJO ARAUJO', 'MG-15.896.110', '671.048.323-19', '9711065/0054', '2656 8483 9864', '152', '0368', '8794-8', '12111-5', 'Santander', 4200.50, date '1995-08-26', timestamp '2019-02-18', '234/2019', null, '4442', '37800-288', 'Rua Dom Pedro II', '2105', 'São José', '(35) 99493-6824', 'raimunda.araujo@email.com.br', 'Solteiro(a)', 'S', '132.45960.58-6', '1'),
  (36, 'LUIS FERNANDES OLIVEIRA', 'MG-10.113.176', '665.941.346-47', '9842875/0038', '7421 8571 4473', '142', '0067', '2128-3', '71493-8', 'Caixa Econômica Federal', 2300.50, date '1966-09-15', timestamp '2012-01-25', '212/2012', null, '8669', '37401-878', 'Rua Quinze de Novembro', '1923', 'Jardim América', '(35) 99604-4775', 'luis.oliveira@email.com.br', 'Divorciado(a)', 'S', '190.59302.97-4', ''),
  (37, 'RAIMUNDA GONCALVES GONCALVES', 'MG-16.795.290', '704.534.577-11', '8188924/0089', '2399 6938 3502', '337', '0156', '7309-0', '21177-9', 'Bradesco', 2300.50, date '1972-12-09', timestamp '2009-09-18', '299/2009', null, '1245', '37773-111', 'Rua Tiradentes', '295', 'Nova Esperança', '(35) 98512-2663', 'raimunda.goncalves@email.com.br', 'União Estável', 'S', '118.40623.33-7', '1'),
  (38, 'RAIMUNDO SOARES BRANDAO', 'MG-15.903.256', '368.299.184-05', '4311327/0073', '4491 9696 2288', '289', '0225', '2916-8', '25521-4', 'Itaú', 2750.00, date '1972-08-05', timestamp '2008-02-13', '243/2008', null, '9078', '37670-159', 'Rua das Flores', '1914', 'Boa Vista', '(35) 99434-9050', 'raimundo.brandao@email.com.br', 'Casado(a)', 'S', '163.31576.79-9', ''),
  (39, 'ANTONIO LOPES MACHADO', 'MG-10.264.960', '579.747.566-91', '2264940/0033', '6904 1467 1336', '256', '0024', '6414-1', '76928-7', 'Itaú', 2300.00, date '1964-04-22', timestamp '2004-02-25', '110/2004', null, '7809', '37740-229', 'Avenida Brasil', '387', 'Jardim América', '(35) 98699-8774', 'antonio.machado@email.com.br', 'União Estável', 'S', '170.37620.46-6', ''),
  (40, 'LUCAS SOARES LIMA', 'MG-15.532.357', '804.457.658-44', '5558335/0074', '6649 4334 9064', '302', '0061', '6421-3', '51562-4', 'Caixa Econômica Federal', 1850.00, date '1989-04-24', timestamp '1998-07-16', '205/1998', null, '7652', '37658-687', 'Rua Sete de Setembro', '1633', 'Nova Esperança', '(35) 98222-1101', 'lucas.lima@email.com.br', 'Solteiro(a)', 'S', '124.72266.87-0', '1')
) as v(n, nome, rg, cpf, ctps, titulo, zona, secao, agencia, conta, banco, salario, nasc, adm, portaria,
          contrato, matricula, cep, rua, numero, bairro, fone, email, civil, efetivo, pis, tipo)
join cargo c on c.codigo = (select min(codigo) from cargo) + v.n % 10
join setor st on st.codigo = (select min(codigo) from setor) + v.n % 8
join secretaria se on se.codigo = (select min(codigo) from secretaria) + v.n % 6
join secretaria sa on sa.codigo = (select min(codigo) from secretaria) + (v.n + 2) % 6
order by v.n;

-- Someone always has a birthday today (1984 is a leap year, so 29 February works too).
update servidores set datanasc = make_date(1984, extract(month from current_date)::int,
                                           extract(day from current_date)::int)
where codigo = (select min(codigo) + 3 from servidores where nome is not null);
-- Servants no longer in service.
update servidores set inativo = 1, datademissao = dataadmissao + interval '3 years', deportaria = '117/' || extract(year from dataadmissao + interval '3 years')
where codigo in (select codigo from servidores order by codigo desc limit 2);
