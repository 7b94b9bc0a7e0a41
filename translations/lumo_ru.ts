<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>TBoardConnection</name>
    <message>
        <source>no board</source>
        <translation>табло не выбрано</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>порт %1</translation>
    </message>
    <message>
        <source>host %1</source>
        <translation>узел %1</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>файл %1</translation>
    </message>
</context>
<context>
    <name>TBoardLink</name>
    <message numerus="yes">
        <source>%1 of %n bytes sent</source>
        <translation>
            <numerusform>передано %1 из %n байта</numerusform>
            <numerusform>передано %1 из %n байт</numerusform>
            <numerusform>передано %1 из %n байт</numerusform>
        </translation>
    </message>
    <message>
        <source>cancelled, %1</source>
        <translation>передача отменена, %1</translation>
    </message>
    <message>
        <source>no such port</source>
        <translation>такого порта нет</translation>
    </message>
    <message>
        <source>the port is held by another program</source>
        <translation>порт занят другой программой</translation>
    </message>
    <message>
        <source>no access to the port; add the user to the group %1 and log in again</source>
        <translation>нет доступа к порту; добавьте пользователя в группу %1 и войдите в систему заново</translation>
    </message>
    <message>
        <source>the port does not open as a serial port</source>
        <translation>порт не открывается как последовательный</translation>
    </message>
    <message>
        <source>host not found</source>
        <translation>узел не найден</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>узел отказал в соединении</translation>
    </message>
    <message>
        <source>no connection</source>
        <translation>соединение не установлено</translation>
    </message>
    <message>
        <source>no answer within %1 s</source>
        <translation>нет ответа за %1 с</translation>
    </message>
    <message>
        <source>the board stopped taking bytes: none went out for %1 s, %2</source>
        <translation>табло перестало принимать данные: за %1 с не ушло ни байта, %2</translation>
    </message>
    <message>
        <source>the link dropped, %1</source>
        <translation>связь прервалась, %1</translation>
    </message>
    <message>
        <source>the file was not written</source>
        <translation>файл не записан</translation>
    </message>
    <message>
        <source>the board does not answer: no answer to a ping within %1 s</source>
        <translation>табло не отвечает: за %1 с нет ответа на опрос</translation>
    </message>
    <message>
        <source>the board did not answer the request for its information within %1 s</source>
        <translation>табло не ответило на запрос сведений за %1 с</translation>
    </message>
    <message>
        <source>the board did not confirm the text within %1 s of its last byte</source>
        <translation>табло не подтвердило приём текста за %1 с после последнего байта</translation>
    </message>
    <message>
        <source>; garbled bytes came instead</source>
        <translation>; вместо ответа пришли искажённые данные</translation>
    </message>
    <message>
        <source>the board restarted before it answered</source>
        <translation>табло перезапустилось, не ответив о приёме текста</translation>
    </message>
    <message numerus="yes">
        <source>the text is too long for the board: its board string has %1, the board takes at most %n; the text was not sent</source>
        <translation>
            <numerusform>текст длиннее, чем берёт табло: в строке для табло %1, а табло берёт не больше %n байта; текст не передан</numerusform>
            <numerusform>текст длиннее, чем берёт табло: в строке для табло %1, а табло берёт не больше %n байт; текст не передан</numerusform>
            <numerusform>текст длиннее, чем берёт табло: в строке для табло %1, а табло берёт не больше %n байт; текст не передан</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <comment>a board string&apos;s size</comment>
        <translation>
            <numerusform>%n байт</numerusform>
            <numerusform>%n байта</numerusform>
            <numerusform>%n байт</numerusform>
        </translation>
    </message>
    <message>
        <source>the board&apos;s answer to the request for its information is too short</source>
        <translation>ответ табло на запрос сведений слишком короток</translation>
    </message>
    <message>
        <source>the board confirmed a text of %1 bytes instead of %2</source>
        <translation>табло подтвердило приём текста другой длины: %1 вместо %2</translation>
    </message>
    <message>
        <source>the frame arrived garbled, its check does not match</source>
        <translation>кадр пришёл искажённым, контрольная сумма не совпала</translation>
    </message>
    <message numerus="yes">
        <source>the text is too long, the board takes at most %n bytes</source>
        <translation>
            <numerusform>текст слишком длинный, табло берёт не больше %n байта</numerusform>
            <numerusform>текст слишком длинный, табло берёт не больше %n байт</numerusform>
            <numerusform>текст слишком длинный, табло берёт не больше %n байт</numerusform>
        </translation>
    </message>
    <message>
        <source>this is no board string, byte %1 (from 0) is wrong</source>
        <translation>это не строка для табло, неверен байт %1 (считая с 0)</translation>
    </message>
    <message numerus="yes">
        <source>the transfer was cut off, %1 of %n bytes arrived</source>
        <translation>
            <numerusform>передача оборвалась, дошло %1 из %n байта</numerusform>
            <numerusform>передача оборвалась, дошло %1 из %n байт</numerusform>
            <numerusform>передача оборвалась, дошло %1 из %n байт</numerusform>
        </translation>
    </message>
    <message>
        <source>the board does not know the request %1</source>
        <translation>табло не знает запроса %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <comment>a request&apos;s letter, quoted</comment>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>it could not store the text in its memory</source>
        <translation>оно не смогло сохранить текст в памяти</translation>
    </message>
    <message>
        <source>reason %1, detail %2</source>
        <translation>причина %1, подробность %2</translation>
    </message>
    <message>
        <source>the board refused the request for its information: %1</source>
        <translation>табло отказалось сообщить сведения о себе: %1</translation>
    </message>
    <message>
        <source>the board refused the text: %1; it goes on showing its previous text</source>
        <translation>табло отказалось принять текст: %1; на табло остался прежний текст</translation>
    </message>
    <message>
        <source>Cannot send to %1: %2</source>
        <translation>Не удалось загрузить текст в табло, %1: %2</translation>
    </message>
</context>
<context>
    <name>TEditForm</name>
    <message>
        <source>Connecting to the board, %1 ...</source>
        <translation>Соединение с табло, %1 ...</translation>
    </message>
    <message>
        <source>Waiting for the board to answer, %1 ...</source>
        <translation>Ожидание ответа табло, %1 ...</translation>
    </message>
    <message>
        <source>The board is storing the text, %1 ...</source>
        <translation>Табло сохраняет текст, %1 ...</translation>
    </message>
    <message numerus="yes">
        <source>Sending to the board, %1: %2 of %n bytes.</source>
        <translation>
            <numerusform>Передача в табло, %1: %2 из %n байта.</numerusform>
            <numerusform>Передача в табло, %1: %2 из %n байт.</numerusform>
            <numerusform>Передача в табло, %1: %2 из %n байт.</numerusform>
        </translation>
    </message>
    <message>
        <source>Check that the board is connected, and choose its port.</source>
        <translation>Проверьте, что табло подключено, и выберите его порт.</translation>
    </message>
    <message>
        <source>Close the program that opened it, and try again.</source>
        <translation>Закройте программу, которая его открыла, и повторите.</translation>
    </message>
    <message>
        <source>The command for it: sudo adduser $USER %1</source>
        <translation>Команда для этого: sudo adduser $USER %1</translation>
    </message>
    <message>
        <source>Check the board&apos;s address and TCP port.</source>
        <translation>Проверьте адрес и порт TCP табло.</translation>
    </message>
    <message>
        <source>Check that the board is on and connected to this port, and that its speed is the board&apos;s. For a board of another make, choose &quot;The board string alone, with the bytes around it&quot; in the window &quot;Connecting to the board&quot;.</source>
        <translation>Проверьте, что табло включено и подключено к этому порту и что скорость та же, что у табло. Для табло другой марки выберите в окне «Подключение к табло» «Только строка для табло и байты вокруг неё».</translation>
    </message>
    <message>
        <source>Check that the board is on and connected. For a board of another make, choose &quot;The board string alone, with the bytes around it&quot; in the window &quot;Connecting to the board&quot;.</source>
        <translation>Проверьте, что табло включено и подключено. Для табло другой марки выберите в окне «Подключение к табло» «Только строка для табло и байты вокруг неё».</translation>
    </message>
    <message>
        <source>The board may still show its previous text; send it again.</source>
        <translation>Текст на табло мог остаться прежним; загрузите его ещё раз.</translation>
    </message>
    <message>
        <source>Shorten the text.</source>
        <translation>Сократите текст.</translation>
    </message>
    <message numerus="yes">
        <source>The board took %n bytes.</source>
        <translation>
            <numerusform>Табло приняло: %n байт.</numerusform>
            <numerusform>Табло приняло: %n байта.</numerusform>
            <numerusform>Табло приняло: %n байт.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sent: %n bytes.</source>
        <translation>
            <numerusform>Передано: %n байт.</numerusform>
            <numerusform>Передано: %n байта.</numerusform>
            <numerusform>Передано: %n байт.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped: %1 of %n bytes.</source>
        <translation>
            <numerusform>Прервано: %1 из %n байта.</numerusform>
            <numerusform>Прервано: %1 из %n байт.</numerusform>
            <numerusform>Прервано: %1 из %n байт.</numerusform>
        </translation>
    </message>
</context>
</TS>
