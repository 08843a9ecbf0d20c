"""Texts of the same shape in different characters, for the toolkit's pace beyond ASCII:
  box.txt     9,000 quotations of three 60-character lines, mostly box-drawing and
              accented characters (three bytes or two in UTF-8, one in code page 437);
  ascii.txt   its twin: ASCII letters where those are, the same spaces, the same count;
  latin.txt   9,000 quotations of French-like words, about one letter in eight accented;
  latin1.txt  the same text in ISO-8859-1;
  words.txt   16,384 quotations of random words, no two alike, for the repeat search.
  python3 bench/lib/pace_texts.py FOLDER"""
import random
import sys

folder = sys.argv[1]
random.seed(42)
glyphs = '─│┌┐└┘├┤┬┴┼═║╔╗╚╝éèàâçùûôîëüö'
letters = 'abcdefghijklmnopqrstuvwxyzABCDEF'


def write(name, text, encoding='utf-8'):
    with open(f'{folder}/{name}', 'w', encoding=encoding) as f:
        f.write(text)


box, ascii_twin = [], []
for _ in range(9000):
    for _ in range(3):
        picks = [random.randrange(len(glyphs)) if random.random() > 0.1 else -1 for _ in range(60)]
        box.append(''.join(glyphs[p] if p >= 0 else ' ' for p in picks) + '\n')
        ascii_twin.append(''.join(letters[p] if p >= 0 else ' ' for p in picks) + '\n')
    box.append('%\n')
    ascii_twin.append('%\n')
write('box.txt', ''.join(box))
write('ascii.txt', ''.join(ascii_twin))

plain = 'abcdefghilmnoprstuv'
accented = 'éèàçêôûîâù'
latin = []
for _ in range(9000):
    for _ in range(3):
        words = []
        while sum(len(w) + 1 for w in words) < 55:
            words.append(''.join(random.choice(accented) if random.random() < 0.125 else random.choice(plain)
                                 for _ in range(random.randint(2, 9))))
        latin.append(' '.join(words) + '\n')
    latin.append('%\n')
write('latin.txt', ''.join(latin))
write('latin1.txt', ''.join(latin), 'iso-8859-1')

word = lambda n: ''.join(random.choice('abcdefghijklmnopqrstuvwxyz ') for _ in range(n))
write('words.txt', ''.join(f'{word(60)}\n{word(25)}\n%\n' for _ in range(16384)))
