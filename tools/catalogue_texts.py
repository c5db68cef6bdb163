"""The texts of the message catalogue (Data/info.ini), one table per language.

Texts are written with real line feeds; the writer stores each as the two
characters backslash and 'n'. The English table is the reference; the other
languages translate it. Language names stay English in every language
because the language list shows each language under its English name.
"""

# Section order of the catalogue: (LCID, English name, hex LCID).
LANGUAGES = [
    (1033, "English - United States", "0409"),
    (1041, "Japanese", "0411"),
    (1036, "French - France", "040c"),
    (1031, "German - Germany", "0407"),
    (1040, "Italian - Italy", "0410"),
    (3082, "Spanish - Spain (Modern Sort)", "0c0a"),
    (1043, "Dutch - Netherlands", "0413"),
    (2070, "Portuguese - Portugal", "0816"),
    (2068, "Norwegian (Nynorsk)", "0814"),
    (1053, "Swedish", "041d"),
    (1030, "Danish", "0406"),
]

KEYS = [
    "MSG5", "MSG6", "MSG7", "MSG8", "MSG9", "MSG10", "MSG11", "MSG12", "MSG13",
    "IDS1", "IDS5", "IDS6", "IDS7", "IDS8", "IDS11", "IDS13", "IDS14", "IDS15",
    "IDS16", "IDS22", "IDS23", "IDS28", "IDS31", "IDS33", "IDS35", "IDS36",
]

LANGUAGE_NAMES = {
    "IDS8": "English", "IDS11": "Japanese", "IDS13": "French",
    "IDS14": "German", "IDS15": "Spanish", "IDS16": "Italian",
    "IDS22": "Danish", "IDS23": "Dutch", "IDS28": "Norwegian",
    "IDS31": "Swedish", "IDS33": "Portuguese",
}

# The key printed on the scanner's Wi-Fi notice; the same in every language.
WIFI_KEY = "QRVLKXWF"

ENGLISH = {
    "MSG5": "Failed to connect to the machine\n"
            "Check the following points and try again:\n\n"
            "- The machine is turned on.\n"
            "- The machine is connected to the PC via a USB cable.\n\n"
            "Please refer to the User's Guide for details.",
    "MSG6": "Failed to connect to the machine\n"
            "Check the following points and try again:\n\n"
            "- The machine is turned on.\n"
            "- The machine is connected to the PC via a USB cable.\n"
            "- The machine is set to TWAIN mode. If not, set the machine to TWAIN mode.\n\n"
            "Please refer to the User's Guide for details.",
    "MSG7": 'After you click "OK", it takes about 30 seconds to prepare the '
            "firmware upgrade. Continue?",
    # The double blank after "The" is part of the shipped text.
    "MSG8": "Failed to upgrade the firmware.\n"
            "Check the following points and try again:\n\n"
            "- The SD card is inserted into the machine. If not, insert the SD card into the machine.\n"
            "- The  battery may be low. Charge the battery to be able to upgrade the firmware.",
    "MSG9": "Important!\n\n"
            "To avoid machine failure, do not attempt any of the following during the firmware update:\n"
            "1)Pull out the USB cable.\n"
            "2)Turn off the machine.\n"
            "3)Set the Wi-Fi switch to Off.\n\n"
            "The firmware upgrade is ready to begin, set the Wi-Fi switch to On and "
            "the firmware will start to upgrade.",
    # The doubled quotation marks are part of the shipped text.
    "MSG10": "Upgrading the firmware of the machine\n\n"
             'Please wait until the machine\'s LCD displays ""0"".\n\n'
             "After the firmware upgrade has been completed, check the version to make sure "
             "that the firmware upgrade has been successful.\n"
             "Please refer to the User's Guide for details.\n\n"
             "After using the machine, set the Wi-Fi switch back to Off.",
    "MSG11": "Important!\n\n"
             "After the Wi-Fi settings of the machine have been reset, an 8-letter security key "
             "is required to connect a Wi-Fi device to the machine.\n"
             "Please note down the security key and keep it at hand.\n\n"
             "Security key: " + WIFI_KEY,
    "MSG12": "Firmware update failed!",
    "MSG13": "Firmware update completed!",
    "IDS1": "Quorvel Firmware Update Tool",
    "IDS5": "Please wait\u2026",
    "IDS6": "OK",
    "IDS7": "Cancel",
    "IDS35": "Select Language",
    "IDS36": "Confirmed",
}

JAPANESE = {
    "MSG5": "本機に接続できませんでした。\n"
            "次の点を確認してから、もう一度お試しください：\n\n"
            "- 本機の電源が入っている。\n"
            "- 本機がUSBケーブルでパソコンに接続されている。\n\n"
            "詳しくはユーザーズガイドを参照してください。",
    "MSG6": "本機に接続できませんでした。\n"
            "次の点を確認してから、もう一度お試しください：\n\n"
            "- 本機の電源が入っている。\n"
            "- 本機がUSBケーブルでパソコンに接続されている。\n"
            "- 本機がTWAINモードに設定されている。設定されていない場合は、本機をTWAINモードに設定してください。\n\n"
            "詳しくはユーザーズガイドを参照してください。",
    "MSG7": "「OK」をクリックした後、ファームウェアのアップグレードの準備に約30秒かかります。続行しますか？",
    "MSG8": "ファームウェアのアップグレードに失敗しました。\n"
            "次の点を確認してから、もう一度お試しください：\n\n"
            "- SDカードが挿入されている。されていない場合は、挿入してください。\n"
            "- バッテリー残量が少ない可能性があります。充電してください。",
    "MSG9": "重要！\n\n"
            "本機の故障を防ぐため、ファームウェアの更新中は次の操作を行わないでください：\n"
            "1)USBケーブルを抜く。\n"
            "2)本機の電源を切る。\n"
            "3)Wi-FiスイッチをOffにする。\n\n"
            "ファームウェアのアップグレードを開始する準備ができました。Wi-FiスイッチをOnにすると、"
            "ファームウェアのアップグレードが始まります。",
    "MSG10": "本機のファームウェアをアップグレードしています\n\n"
             "本機の液晶画面に「0」と表示されるまでお待ちください。\n\n"
             "ファームウェアのアップグレードが完了したら、バージョンを確認して、"
             "アップグレードが正常に行われたことを確かめてください。\n"
             "詳しくはユーザーズガイドを参照してください。\n\n"
             "本機を使用した後は、Wi-FiスイッチをOffに戻してください。",
    "MSG11": "重要！\n\n"
             "本機のWi-Fi設定がリセットされた後、Wi-Fi機器を本機に接続するには"
             "8文字のセキュリティキーが必要です。\n"
             "セキュリティキーを書き留めて、手元に保管してください。\n\n"
             "セキュリティキー：" + WIFI_KEY,
    "MSG12": "ファームウェアの更新に失敗しました！",
    "MSG13": "ファームウェアの更新が完了しました！",
    "IDS1": "Quorvel ファームウェア更新ツール",
    "IDS5": "お待ちください\u2026",
    "IDS6": "OK",
    "IDS7": "キャンセル",
    "IDS35": "言語の選択",
    "IDS36": "確認しました",
}

# French puts a no-break space before : ! ? and inside « »; written here with
# ordinary blanks and converted by french_spacing() below.
FRENCH = {
    "MSG5": "Impossible de se connecter à l'appareil\n"
            "Vérifiez les points suivants, puis réessayez :\n\n"
            "- L'appareil est sous tension.\n"
            "- L'appareil est relié au PC par un câble USB.\n\n"
            "Pour plus de détails, reportez-vous au Guide de l'utilisateur.",
    "MSG6": "Impossible de se connecter à l'appareil\n"
            "Vérifiez les points suivants, puis réessayez :\n\n"
            "- L'appareil est sous tension.\n"
            "- L'appareil est relié au PC par un câble USB.\n"
            "- L'appareil est en mode TWAIN. Si ce n'est pas le cas, passez l'appareil en mode TWAIN.\n\n"
            "Pour plus de détails, reportez-vous au Guide de l'utilisateur.",
    "MSG7": "Après avoir cliqué sur « OK », la préparation de la mise à niveau du "
            "micrologiciel prend environ 30 secondes. Continuer ?",
    "MSG8": "Échec de la mise à niveau du micrologiciel.\n"
            "Vérifiez les points suivants, puis réessayez :\n\n"
            "- La carte SD est insérée. Sinon, insérez-la dans l'appareil.\n"
            "- La batterie est peut-être faible. Chargez-la, puis réessayez.",
    "MSG9": "Important !\n\n"
            "Pour éviter toute panne de l'appareil, n'effectuez aucune des opérations suivantes "
            "pendant la mise à jour du micrologiciel :\n"
            "1)Débrancher le câble USB.\n"
            "2)Éteindre l'appareil.\n"
            "3)Placer le commutateur Wi-Fi sur Off.\n\n"
            "La mise à niveau du micrologiciel est prête à démarrer : placez le commutateur Wi-Fi "
            "sur On et la mise à niveau du micrologiciel commencera.",
    "MSG10": "Mise à niveau du micrologiciel de l'appareil en cours\n\n"
             "Veuillez patienter jusqu'à ce que l'écran LCD de l'appareil affiche « 0 ».\n\n"
             "Une fois la mise à niveau du micrologiciel terminée, vérifiez la version pour vous "
             "assurer que la mise à niveau a réussi.\n"
             "Pour plus de détails, reportez-vous au Guide de l'utilisateur.\n\n"
             "Après avoir utilisé l'appareil, replacez le commutateur Wi-Fi sur Off.",
    "MSG11": "Important !\n\n"
             "Après la réinitialisation des paramètres Wi-Fi de l'appareil, une clé de sécurité "
             "de 8 lettres est nécessaire pour y connecter un périphérique Wi-Fi.\n"
             "Notez cette clé de sécurité et gardez-la à portée de main.\n\n"
             "Clé de sécurité : " + WIFI_KEY,
    "MSG12": "Échec de la mise à jour du micrologiciel !",
    "MSG13": "Mise à jour du micrologiciel terminée !",
    "IDS1": "Outil de mise à jour du micrologiciel Quorvel",
    "IDS5": "Veuillez patienter\u2026",
    "IDS6": "OK",
    "IDS7": "Annuler",
    "IDS35": "Sélectionner la langue",
    "IDS36": "Confirmé",
}

GERMAN = {
    "MSG5": "Verbindung mit dem Gerät fehlgeschlagen\n"
            "Überprüfen Sie die folgenden Punkte und versuchen Sie es erneut:\n\n"
            "- Das Gerät ist eingeschaltet.\n"
            "- Das Gerät ist über ein USB-Kabel mit dem PC verbunden.\n\n"
            "Einzelheiten finden Sie im Benutzerhandbuch.",
    "MSG6": "Verbindung mit dem Gerät fehlgeschlagen\n"
            "Überprüfen Sie die folgenden Punkte und versuchen Sie es erneut:\n\n"
            "- Das Gerät ist eingeschaltet.\n"
            "- Das Gerät ist über ein USB-Kabel mit dem PC verbunden.\n"
            "- Das Gerät ist auf den TWAIN-Modus eingestellt. Falls nicht, stellen Sie das Gerät "
            "auf den TWAIN-Modus ein.\n\n"
            "Einzelheiten finden Sie im Benutzerhandbuch.",
    "MSG7": "Nachdem Sie auf \u201eOK\u201c geklickt haben, dauert die Vorbereitung der "
            "Firmware-Aktualisierung etwa 30 Sekunden. Fortfahren?",
    "MSG8": "Die Firmware konnte nicht aktualisiert werden.\n"
            "Überprüfen Sie die folgenden Punkte und versuchen Sie es erneut:\n\n"
            "- Die SD-Karte ist eingesetzt. Falls nicht, setzen Sie sie ein.\n"
            "- Der Akku ist vielleicht schwach. Laden Sie ihn auf.",
    "MSG9": "Wichtig!\n\n"
            "Um einen Geräteausfall zu vermeiden, führen Sie während der Firmware-Aktualisierung "
            "keinen der folgenden Schritte aus:\n"
            "1)Das USB-Kabel abziehen.\n"
            "2)Das Gerät ausschalten.\n"
            "3)Den Wi-Fi-Schalter auf Off stellen.\n\n"
            "Die Firmware-Aktualisierung ist startbereit. Stellen Sie den Wi-Fi-Schalter auf On, "
            "dann beginnt die Aktualisierung der Firmware.",
    "MSG10": "Die Firmware des Geräts wird aktualisiert\n\n"
             "Bitte warten Sie, bis auf dem LCD-Display des Geräts \u201e0\u201c angezeigt wird.\n\n"
             "Überprüfen Sie nach Abschluss der Firmware-Aktualisierung die Version, um "
             "sicherzustellen, dass die Aktualisierung erfolgreich war.\n"
             "Einzelheiten finden Sie im Benutzerhandbuch.\n\n"
             "Stellen Sie danach den Wi-Fi-Schalter wieder auf Off.",
    "MSG11": "Wichtig!\n\n"
             "Nach dem Zurücksetzen der Wi-Fi-Einstellungen ist ein Sicherheitsschlüssel aus "
             "8 Buchstaben nötig, um ein Wi-Fi-Gerät zu verbinden.\n"
             "Notieren Sie sich den Schlüssel und halten Sie ihn bereit.\n\n"
             "Sicherheitsschlüssel: " + WIFI_KEY,
    "MSG12": "Firmware-Aktualisierung fehlgeschlagen!",
    "MSG13": "Firmware-Aktualisierung abgeschlossen!",
    "IDS1": "Quorvel Firmware-Aktualisierungsprogramm",
    "IDS5": "Bitte warten\u2026",
    "IDS6": "OK",
    "IDS7": "Abbrechen",
    "IDS35": "Sprache auswählen",
    "IDS36": "Bestätigt",
}

ITALIAN = {
    "MSG5": "Impossibile connettersi al dispositivo\n"
            "Verificare i seguenti punti e riprovare:\n\n"
            "- Il dispositivo è acceso.\n"
            "- Il dispositivo è collegato al PC tramite un cavo USB.\n\n"
            "Per i dettagli, consultare la Guida dell'utente.",
    "MSG6": "Impossibile connettersi al dispositivo\n"
            "Verificare i seguenti punti e riprovare:\n\n"
            "- Il dispositivo è acceso.\n"
            "- Il dispositivo è collegato al PC tramite un cavo USB.\n"
            "- Il dispositivo è impostato sulla modalità TWAIN. In caso contrario, impostare il "
            "dispositivo sulla modalità TWAIN.\n\n"
            "Per i dettagli, consultare la Guida dell'utente.",
    "MSG7": "Dopo aver fatto clic su «OK», la preparazione dell'aggiornamento del firmware "
            "richiede circa 30 secondi. Continuare?",
    "MSG8": "Impossibile aggiornare il firmware.\n"
            "Verificare i seguenti punti e riprovare:\n\n"
            "- La scheda SD è inserita. In caso contrario, inserirla.\n"
            "- La batteria potrebbe essere scarica. Caricarla e riprovare.",
    "MSG9": "Importante!\n\n"
            "Per evitare guasti al dispositivo, non eseguire nessuna delle seguenti operazioni "
            "durante l'aggiornamento del firmware:\n"
            "1)Scollegare il cavo USB.\n"
            "2)Spegnere il dispositivo.\n"
            "3)Portare l'interruttore Wi-Fi su Off.\n\n"
            "L'aggiornamento del firmware è pronto per iniziare: portare l'interruttore Wi-Fi su On "
            "e l'aggiornamento del firmware avrà inizio.",
    "MSG10": "Aggiornamento del firmware del dispositivo in corso\n\n"
             "Attendere finché il display LCD del dispositivo non visualizza «0».\n\n"
             "Al termine dell'aggiornamento del firmware, controllare la versione per verificare "
             "che l'aggiornamento sia riuscito.\n"
             "Per i dettagli, consultare la Guida dell'utente.\n\n"
             "Dopo aver utilizzato il dispositivo, riportare l'interruttore Wi-Fi su Off.",
    "MSG11": "Importante!\n\n"
             "Dopo il ripristino delle impostazioni Wi-Fi del dispositivo, per collegarvi un "
             "apparecchio Wi-Fi è necessaria una chiave di sicurezza di 8 lettere.\n"
             "Annotare la chiave di sicurezza e tenerla a portata di mano.\n\n"
             "Chiave di sicurezza: " + WIFI_KEY,
    "MSG12": "Aggiornamento del firmware non riuscito!",
    "MSG13": "Aggiornamento del firmware completato!",
    "IDS1": "Strumento di aggiornamento firmware Quorvel",
    "IDS5": "Attendere\u2026",
    "IDS6": "OK",
    "IDS7": "Annulla",
    "IDS35": "Seleziona lingua",
    "IDS36": "Confermato",
}

SPANISH = {
    "MSG5": "No se pudo conectar con el equipo\n"
            "Compruebe los siguientes puntos e inténtelo de nuevo:\n\n"
            "- El equipo está encendido.\n"
            "- El equipo está conectado al PC mediante un cable USB.\n\n"
            "Consulte la Guía del usuario para obtener más información.",
    "MSG6": "No se pudo conectar con el equipo\n"
            "Compruebe los siguientes puntos e inténtelo de nuevo:\n\n"
            "- El equipo está encendido.\n"
            "- El equipo está conectado al PC mediante un cable USB.\n"
            "- El equipo está configurado en modo TWAIN. Si no es así, configure el equipo en modo TWAIN.\n\n"
            "Consulte la Guía del usuario para obtener más información.",
    "MSG7": "Después de hacer clic en «Aceptar», la preparación de la actualización del "
            "firmware tarda unos 30 segundos. ¿Desea continuar?",
    "MSG8": "No se pudo actualizar el firmware.\n"
            "Compruebe los siguientes puntos e inténtelo de nuevo:\n\n"
            "- La tarjeta SD está insertada. Si no es así, insértela.\n"
            "- Puede que la batería esté baja. Cárguela y vuelva a intentarlo.",
    "MSG9": "¡Importante!\n\n"
            "Para evitar averías en el equipo, no realice ninguna de las siguientes acciones "
            "durante la actualización del firmware:\n"
            "1)Desconectar el cable USB.\n"
            "2)Apagar el equipo.\n"
            "3)Poner el interruptor Wi-Fi en Off.\n\n"
            "La actualización del firmware está lista para comenzar: ponga el interruptor Wi-Fi "
            "en On y se iniciará la actualización del firmware.",
    "MSG10": "Actualizando el firmware del equipo\n\n"
             "Espere hasta que la pantalla LCD del equipo muestre «0».\n\n"
             "Una vez finalizada la actualización del firmware, compruebe la versión para "
             "asegurarse de que la actualización se ha realizado correctamente.\n"
             "Consulte la Guía del usuario para obtener más información.\n\n"
             "Después de utilizar el equipo, vuelva a poner el interruptor Wi-Fi en Off.",
    "MSG11": "¡Importante!\n\n"
             "Después de restablecer la configuración Wi-Fi del equipo, se necesita una clave de "
             "seguridad de 8 letras para conectar un dispositivo Wi-Fi al equipo.\n"
             "Anote la clave de seguridad y téngala a mano.\n\n"
             "Clave de seguridad: " + WIFI_KEY,
    "MSG12": "¡Error al actualizar el firmware!",
    "MSG13": "¡Actualización del firmware completada!",
    "IDS1": "Herramienta de actualización de firmware de Quorvel",
    "IDS5": "Espere\u2026",
    "IDS6": "Aceptar",
    "IDS7": "Cancelar",
    "IDS35": "Seleccionar idioma",
    "IDS36": "Confirmado",
}

DUTCH = {
    "MSG5": "Kan geen verbinding maken met het apparaat\n"
            "Controleer de volgende punten en probeer het opnieuw:\n\n"
            "- Het apparaat is ingeschakeld.\n"
            "- Het apparaat is via een USB-kabel op de pc aangesloten.\n\n"
            "Raadpleeg de gebruikershandleiding voor meer informatie.",
    "MSG6": "Kan geen verbinding maken met het apparaat\n"
            "Controleer de volgende punten en probeer het opnieuw:\n\n"
            "- Het apparaat is ingeschakeld.\n"
            "- Het apparaat is via een USB-kabel op de pc aangesloten.\n"
            "- Het apparaat staat in de TWAIN-modus. Zo niet, zet het apparaat dan in de TWAIN-modus.\n\n"
            "Raadpleeg de gebruikershandleiding voor meer informatie.",
    "MSG7": "Nadat u op \u2018OK\u2019 hebt geklikt, duurt het ongeveer 30 seconden om de "
            "firmware-upgrade voor te bereiden. Doorgaan?",
    "MSG8": "Kan de firmware niet upgraden.\n"
            "Controleer de volgende punten en probeer het opnieuw:\n\n"
            "- De SD-kaart is geplaatst. Zo niet, plaats de kaart.\n"
            "- De batterij is mogelijk bijna leeg. Laad de batterij op.",
    "MSG9": "Belangrijk!\n\n"
            "Voer tijdens de firmware-update geen van de volgende handelingen uit om storingen "
            "aan het apparaat te voorkomen:\n"
            "1)De USB-kabel loskoppelen.\n"
            "2)Het apparaat uitschakelen.\n"
            "3)De Wi-Fi-schakelaar op Off zetten.\n\n"
            "De firmware-upgrade is klaar om te beginnen. Zet de Wi-Fi-schakelaar op On en de "
            "firmware-upgrade wordt gestart.",
    "MSG10": "De firmware van het apparaat wordt geüpgraded\n\n"
             "Wacht tot het lcd-scherm van het apparaat \u20180\u2019 weergeeft.\n\n"
             "Controleer na afloop van de firmware-upgrade de versie om na te gaan of de upgrade "
             "is gelukt.\n"
             "Raadpleeg de gebruikershandleiding voor meer informatie.\n\n"
             "Zet de Wi-Fi-schakelaar na gebruik van het apparaat weer op Off.",
    "MSG11": "Belangrijk!\n\n"
             "Nadat de Wi-Fi-instellingen van het apparaat zijn gereset, is een "
             "beveiligingssleutel van 8 letters nodig om er een Wi-Fi-apparaat mee te verbinden.\n"
             "Noteer de beveiligingssleutel en houd deze bij de hand.\n\n"
             "Beveiligingssleutel: " + WIFI_KEY,
    "MSG12": "Firmware-update mislukt!",
    "MSG13": "Firmware-update voltooid!",
    "IDS1": "Quorvel-hulpprogramma voor firmware-updates",
    "IDS5": "Even geduld\u2026",
    "IDS6": "OK",
    "IDS7": "Annuleren",
    "IDS35": "Taal selecteren",
    "IDS36": "Bevestigd",
}

PORTUGUESE = {
    "MSG5": "Não foi possível estabelecer ligação com o equipamento\n"
            "Verifique os seguintes pontos e tente novamente:\n\n"
            "- O equipamento está ligado.\n"
            "- O equipamento está ligado ao PC através de um cabo USB.\n\n"
            "Consulte o Manual do Utilizador para obter mais informações.",
    "MSG6": "Não foi possível estabelecer ligação com o equipamento\n"
            "Verifique os seguintes pontos e tente novamente:\n\n"
            "- O equipamento está ligado.\n"
            "- O equipamento está ligado ao PC através de um cabo USB.\n"
            "- O equipamento está definido para o modo TWAIN. Caso contrário, defina o equipamento "
            "para o modo TWAIN.\n\n"
            "Consulte o Manual do Utilizador para obter mais informações.",
    "MSG7": "Depois de clicar em «OK», a preparação da atualização do firmware demora cerca de "
            "30 segundos. Continuar?",
    "MSG8": "Falha ao atualizar o firmware.\n"
            "Verifique os seguintes pontos e tente novamente:\n\n"
            "- O cartão SD está inserido. Caso contrário, insira-o.\n"
            "- A bateria pode estar fraca. Carregue-a e tente novamente.",
    "MSG9": "Importante!\n\n"
            "Para evitar avarias no equipamento, não efetue nenhuma das seguintes ações durante a "
            "atualização do firmware:\n"
            "1)Retirar o cabo USB.\n"
            "2)Desligar o equipamento.\n"
            "3)Colocar o interruptor Wi-Fi em Off.\n\n"
            "A atualização do firmware está pronta para começar: coloque o interruptor Wi-Fi em On "
            "e a atualização do firmware será iniciada.",
    "MSG10": "A atualizar o firmware do equipamento\n\n"
             "Aguarde até que o ecrã LCD do equipamento apresente «0».\n\n"
             "Depois da atualização, verifique a versão para se certificar de que foi bem-sucedida.\n"
             "Consulte o Manual do Utilizador para obter mais informações.\n\n"
             "Depois de utilizar o equipamento, volte a colocar o interruptor Wi-Fi em Off.",
    "MSG11": "Importante!\n\n"
             "Depois de repor as definições de Wi-Fi do equipamento, é necessária uma chave de "
             "segurança de 8 letras para ligar um dispositivo Wi-Fi ao equipamento.\n"
             "Anote a chave de segurança e tenha-a à mão.\n\n"
             "Chave de segurança: " + WIFI_KEY,
    "MSG12": "Falha na atualização do firmware!",
    "MSG13": "Atualização do firmware concluída!",
    "IDS1": "Ferramenta de atualização de firmware Quorvel",
    "IDS5": "Aguarde\u2026",
    "IDS6": "OK",
    "IDS7": "Cancelar",
    "IDS35": "Selecionar idioma",
    "IDS36": "Confirmado",
}

NORWEGIAN_NYNORSK = {
    "MSG5": "Klarte ikkje å kople til maskina\n"
            "Kontroller desse punkta og prøv igjen:\n\n"
            "- Maskina er slått på.\n"
            "- Maskina er kopla til PC-en med ein USB-kabel.\n\n"
            "Sjå brukarrettleiinga for meir informasjon.",
    "MSG6": "Klarte ikkje å kople til maskina\n"
            "Kontroller desse punkta og prøv igjen:\n\n"
            "- Maskina er slått på.\n"
            "- Maskina er kopla til PC-en med ein USB-kabel.\n"
            "- Maskina er sett i TWAIN-modus. Viss ikkje, set maskina i TWAIN-modus.\n\n"
            "Sjå brukarrettleiinga for meir informasjon.",
    "MSG7": "Når du har klikka på «OK», tek det om lag 30 sekund å førebu "
            "fastvareoppgraderinga. Vil du halde fram?",
    "MSG8": "Klarte ikkje å oppgradere fastvara.\n"
            "Kontroller desse punkta og prøv igjen:\n\n"
            "- SD-kortet er sett inn i maskina. Viss ikkje, set SD-kortet inn i maskina.\n"
            "- Batteriet kan vere nesten tomt. Lad batteriet slik at fastvara kan oppgraderast.",
    "MSG9": "Viktig!\n\n"
            "For å unngå feil på maskina må du ikkje gjere noko av dette medan fastvara blir "
            "oppdatert:\n"
            "1)Trekkje ut USB-kabelen.\n"
            "2)Slå av maskina.\n"
            "3)Setje Wi-Fi-brytaren til Off.\n\n"
            "Fastvareoppgraderinga er klar til å starte. Set Wi-Fi-brytaren til On, så startar "
            "oppgraderinga av fastvara.",
    "MSG10": "Fastvara i maskina blir oppgradert\n\n"
             "Vent til LCD-skjermen på maskina viser «0».\n\n"
             "Når fastvareoppgraderinga er fullført, kontroller versjonen for å sjå at "
             "oppgraderinga var vellukka.\n"
             "Sjå brukarrettleiinga for meir informasjon.\n\n"
             "Når du er ferdig med å bruke maskina, set Wi-Fi-brytaren tilbake til Off.",
    "MSG11": "Viktig!\n\n"
             "Etter at Wi-Fi-innstillingane på maskina er tilbakestilte, treng du ein "
             "tryggingsnøkkel på 8 bokstavar for å kople ei Wi-Fi-eining til maskina.\n"
             "Skriv ned tryggingsnøkkelen og ha han for handa.\n\n"
             "Tryggingsnøkkel: " + WIFI_KEY,
    "MSG12": "Fastvareoppdateringa mislukkast!",
    "MSG13": "Fastvareoppdateringa er fullført!",
    "IDS1": "Quorvel-verktøy for fastvareoppdatering",
    "IDS5": "Vent litt\u2026",
    "IDS6": "OK",
    "IDS7": "Avbryt",
    "IDS35": "Vel språk",
    "IDS36": "Stadfesta",
}

SWEDISH = {
    "MSG5": "Det gick inte att ansluta till maskinen\n"
            "Kontrollera följande punkter och försök igen:\n\n"
            "- Maskinen är påslagen.\n"
            "- Maskinen är ansluten till datorn med en USB-kabel.\n\n"
            "Mer information finns i användarhandboken.",
    "MSG6": "Det gick inte att ansluta till maskinen\n"
            "Kontrollera följande punkter och försök igen:\n\n"
            "- Maskinen är påslagen.\n"
            "- Maskinen är ansluten till datorn med en USB-kabel.\n"
            "- Maskinen är inställd på TWAIN-läge. Om inte, ställ in maskinen på TWAIN-läge.\n\n"
            "Mer information finns i användarhandboken.",
    "MSG7": "När du har klickat på \u201dOK\u201d tar det cirka 30 sekunder att förbereda "
            "firmwareuppgraderingen. Vill du fortsätta?",
    "MSG8": "Det gick inte att uppgradera den inbyggda programvaran.\n"
            "Kontrollera följande punkter och försök igen:\n\n"
            "- SD-kortet är isatt i maskinen. Om inte, sätt i SD-kortet i maskinen.\n"
            "- Batteriet kan vara nästan urladdat. Ladda batteriet för att kunna uppgradera "
            "den inbyggda programvaran.",
    "MSG9": "Viktigt!\n\n"
            "Undvik fel på maskinen genom att inte göra något av följande under "
            "firmwareuppdateringen:\n"
            "1)Dra ut USB-kabeln.\n"
            "2)Stänga av maskinen.\n"
            "3)Ställa Wi-Fi-omkopplaren på Off.\n\n"
            "Firmwareuppgraderingen är klar att börja. Ställ Wi-Fi-omkopplaren på On så startar "
            "uppgraderingen av den inbyggda programvaran.",
    "MSG10": "Maskinens inbyggda programvara uppgraderas\n\n"
             "Vänta tills maskinens LCD-skärm visar \u201d0\u201d.\n\n"
             "När firmwareuppgraderingen är klar kontrollerar du versionen för att försäkra dig "
             "om att uppgraderingen lyckades.\n"
             "Mer information finns i användarhandboken.\n\n"
             "När du har använt maskinen ställer du tillbaka Wi-Fi-omkopplaren på Off.",
    "MSG11": "Viktigt!\n\n"
             "När maskinens Wi-Fi-inställningar har återställts behövs en säkerhetsnyckel på "
             "8 bokstäver för att ansluta en Wi-Fi-enhet till maskinen.\n"
             "Skriv upp säkerhetsnyckeln och ha den till hands.\n\n"
             "Säkerhetsnyckel: " + WIFI_KEY,
    "MSG12": "Firmwareuppdateringen misslyckades!",
    "MSG13": "Firmwareuppdateringen är klar!",
    "IDS1": "Quorvels verktyg för firmwareuppdatering",
    "IDS5": "Vänta\u2026",
    "IDS6": "OK",
    "IDS7": "Avbryt",
    "IDS35": "Välj språk",
    "IDS36": "Bekräftat",
}

DANISH = {
    "MSG5": "Der kunne ikke oprettes forbindelse til maskinen\n"
            "Kontrollér følgende punkter, og prøv igen:\n\n"
            "- Maskinen er tændt.\n"
            "- Maskinen er sluttet til pc'en med et USB-kabel.\n\n"
            "Se brugervejledningen for at få flere oplysninger.",
    "MSG6": "Der kunne ikke oprettes forbindelse til maskinen\n"
            "Kontrollér følgende punkter, og prøv igen:\n\n"
            "- Maskinen er tændt.\n"
            "- Maskinen er sluttet til pc'en med et USB-kabel.\n"
            "- Maskinen er indstillet til TWAIN-tilstand. Hvis ikke, skal du indstille maskinen "
            "til TWAIN-tilstand.\n\n"
            "Se brugervejledningen for at få flere oplysninger.",
    "MSG7": "Når du har klikket på »OK«, tager det ca. 30 sekunder at forberede "
            "firmwareopgraderingen. Vil du fortsætte?",
    "MSG8": "Firmwaren kunne ikke opgraderes.\n"
            "Kontrollér følgende punkter, og prøv igen:\n\n"
            "- SD-kortet er sat i. Hvis ikke, så sæt det i maskinen.\n"
            "- Batteriet er muligvis afladet. Oplad det, og prøv igen.",
    "MSG9": "Vigtigt!\n\n"
            "Undgå fejl på maskinen ved ikke at gøre noget af følgende under "
            "firmwareopdateringen:\n"
            "1)Trække USB-kablet ud.\n"
            "2)Slukke maskinen.\n"
            "3)Sætte Wi-Fi-kontakten på Off.\n\n"
            "Firmwareopgraderingen er klar til at begynde. Sæt Wi-Fi-kontakten på On, så starter "
            "opgraderingen af firmwaren.",
    "MSG10": "Maskinens firmware opgraderes\n\n"
             "Vent, indtil maskinens LCD-display viser »0«.\n\n"
             "Når firmwareopgraderingen er fuldført, skal du kontrollere versionen for at sikre, "
             "at opgraderingen er lykkedes.\n"
             "Se brugervejledningen for at få flere oplysninger.\n\n"
             "Når du er færdig med at bruge maskinen, skal du sætte Wi-Fi-kontakten tilbage på Off.",
    "MSG11": "Vigtigt!\n\n"
             "Når maskinens Wi-Fi-indstillinger er nulstillet, skal der bruges en sikkerhedsnøgle "
             "på 8 bogstaver for at forbinde en Wi-Fi-enhed med maskinen.\n"
             "Skriv sikkerhedsnøglen ned, og hav den ved hånden.\n\n"
             "Sikkerhedsnøgle: " + WIFI_KEY,
    "MSG12": "Firmwareopdateringen mislykkedes!",
    "MSG13": "Firmwareopdateringen er fuldført!",
    "IDS1": "Quorvel-værktøj til firmwareopdatering",
    "IDS5": "Vent venligst\u2026",
    "IDS6": "OK",
    "IDS7": "Annuller",
    "IDS35": "Vælg sprog",
    "IDS36": "Bekræftet",
}


def french_spacing(text):
    """French typography: no-break space before : ! ? and inside « »."""
    for plain, fixed in ((" :", "\u00a0:"), (" !", "\u00a0!"), (" ?", "\u00a0?"),
                         ("« ", "«\u00a0"), (" »", "\u00a0»")):
        text = text.replace(plain, fixed)
    return text


TEXTS = {
    1033: ENGLISH,
    1041: JAPANESE,
    1036: {key: french_spacing(value) for key, value in FRENCH.items()},
    1031: GERMAN,
    1040: ITALIAN,
    3082: SPANISH,
    1043: DUTCH,
    2070: PORTUGUESE,
    2068: NORWEGIAN_NYNORSK,
    1053: SWEDISH,
    1030: DANISH,
}


def section_values(lcid):
    """All 26 values of one section, in key order."""
    table = dict(TEXTS[lcid], **LANGUAGE_NAMES)
    return [(key, table[key]) for key in KEYS]
